// End-to-end tests of label: the disk's label set and cleared, and the disks that have none
// refused with the image left as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// Drives the built program through the life of one label on a compressed image, then through the
// ways a label is refused. The first part carries disk.mgt.gz from step to step: made, given a
// file, labelled, labelled again, cleared, so the order of those commands matters. Each result is
// read back through info or ls, and after the clearing also from the image's own bytes. The second
// part runs a table of refused commands and compares the files in the folder with a snapshot taken
// just before each one.
TEST(Label, SetsAndClearsTheLabelAndRefusesASamdosDisk) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.mgt.gz"}).exit_code, 0);
  // The image itself serves as the host file, so no other has to be made. KEPT is there to show at
  // the end that changing the label leaves a stored file readable.
  ASSERT_EQ(run_in(dir, {"put", "--as", "KEPT", "disk.mgt.gz", "disk.mgt.gz"}).exit_code, 0);
  // The doubled backslash makes the argument hold the four characters \x01; info and ls must both
  // show the label in that same typed form.
  ProgramRun set = run_in(dir, {"label", "disk.mgt.gz", "My\\x01Disk"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  json info = json::parse(run_in(dir, {"info", "--json", "disk.mgt.gz"}).out);
  EXPECT_EQ(info["system"], "MasterDos");
  EXPECT_EQ(info["label"], "My\\x01Disk");
  EXPECT_NE(run_in(dir, {"ls", "disk.mgt.gz"}).out.find("MasterDos disk, label My\\x01Disk\n"),
            std::string::npos);
  // Ten bytes, the longest label allowed; ELEVENBYTES in the table below is one byte over.
  ASSERT_EQ(run_in(dir, {"label", "disk.mgt.gz", "TENBYTESXX"}).exit_code, 0);
  EXPECT_EQ(json::parse(run_in(dir, {"info", "--json", "disk.mgt.gz"}).out)["label"], "TENBYTESXX");
  ASSERT_EQ(run_in(dir, {"label", "--clear", "disk.mgt.gz"}).exit_code, 0);
  Bytes cleared = plain_bytes(dir, "disk.mgt.gz");
  // A null label from info would not prove that the whole field was emptied, so each byte of it is
  // checked: nothing of TENBYTESXX may remain.
  for (std::size_t i = 0; i < kDiskNameSize; ++i)
    EXPECT_EQ(cleared[kEntryDiskName + i]  /* slot 0 opens the image */, 0) << i;
  EXPECT_EQ(json::parse(run_in(dir, {"info", "--json", "disk.mgt.gz"}).out)["label"], nullptr);
  EXPECT_EQ(run_in(dir, {"cat", "disk.mgt.gz", "KEPT"}).exit_code, 0);

  // Refusals: the image byte for byte as it was.
  ASSERT_EQ(run_in(dir, {"new", "--samdos", "samdos.dsk"}).exit_code, 0);
  FixtureImage foreign;
  // The foreign file goes in slot 0 because the refusal depends on the first file of the disk.
  add_foreign_file(foreign, 0, 4, "SPECTRUM", pattern_bytes(100, 1),
                   FixtureImage::data_sectors(1), {.length = 100, .start = 32768});
  foreign.save(dir.file("foreign.dsk"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 1 goes with an image that cannot be opened or can have no label, status 2 with
  // arguments that are wrong in themselves. Each err is the beginning of the expected message,
  // which may go on after it.
  const Case cases[] = {
      {{"label", "samdos.dsk", "X"}, 1,
       "dskutil: samdos.dsk: a SAMDOS disk (byte 255 of the first entry is 255) has no label; "
       "the image is left as it was\n"},
      {{"label", "--clear", "samdos.dsk"}, 1, "dskutil: samdos.dsk: a SAMDOS disk"},
      {{"label", "foreign.dsk", "X"}, 1,
       "dskutil: foreign.dsk: the first file is of the other computer's types 1 to 13"},
      {{"label", "disk.mgt.gz", "ELEVENBYTES"}, 2, "dskutil: label: 'ELEVENBYTES': a label has"},
      {{"label", "disk.mgt.gz", ""}, 2, "dskutil: label: '': a label has 1 to 10 bytes"},
      {{"label", "disk.mgt.gz", "\\xFFX"}, 2, "dskutil: label: "},
      {{"label", "disk.mgt.gz", "A\\x00B"}, 2, "dskutil: label: "},
      {{"label", "disk.mgt.gz"}, 2, "dskutil: label: give the LABEL, or --clear\n"},
      {{"label", "--clear", "disk.mgt.gz", "X"}, 2, "dskutil: label: give the LABEL"},
      {{"label", "missing.dsk", "X"}, 1, "dskutil: missing.dsk: cannot open"},
  };
  for (const Case& c : cases) {
    // Taken afresh for each case and compared as stored, so even a rewrite of disk.mgt.gz with the
    // same contents but other compressed bytes would fail.
    std::map<std::string, Bytes> before;
    for (const std::string& name : names_in(dir)) before[name] = read_file(dir.file(name));
    ProgramRun run = run_in(dir, c.args);
    std::string what = c.args[1] + " " + c.args.back();
    EXPECT_EQ(run.exit_code, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << what << "\n" << run.err;
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(read_file(dir.file(name)) == bytes) << what << ": " << name;
  }
}

}  // namespace
