// End-to-end tests of the bytes a BASIC program's length holds after its end marker (1,024 of
// them in two programs of the real disk): list says it leaves them out, and unpack and cp keep
// them.
#include <gtest/gtest.h>

#include <string>

#include "fs/basic_file.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

TEST(BasicUnlisted, ListNotesBytesAfterTheProgramsEndAndTheCopiesKeepThem) {
  TempDir dir;
  Bytes program = basic_program({{10, BasicBody().keyword("CLS").bytes()},
                                 {20, BasicBody().keyword("PRINT").number("1").bytes()}});
  Bytes data = program;
  Bytes stale = pattern_bytes(1024, 7);
  data.insert(data.end(), stale.begin(), stale.end());
  data.resize(data.size() + 604, 0);  // the variables and the gap after them
  FixtureImage image;
  image.add_file(0, "STC-CONV", data, FixtureImage::data_sectors(file_sector_count(data.size())), kTypeBasic);
  set_entry_page_form(image.slot(0), kEntryBasicProgramEnd, static_cast<std::uint32_t>(program.size() + 1024));
  image.add_file(1, "CLEAN", program, FixtureImage::data_sectors(1, 10), kTypeBasic);
  set_entry_page_form(image.slot(1), kEntryBasicProgramEnd, static_cast<std::uint32_t>(program.size()));
  image.save(dir.file("disk.dsk"));
  auto run = [&](const std::vector<std::string>& args) { return run_command(args, "", dir.path().string()); };

  ProgramRun listed = run({"list", "disk.dsk", "STC-CONV"});
  EXPECT_EQ(listed.out, "   10 CLS \n   20 PRINT 1\n");
  EXPECT_EQ(listed.err, "dskutil: disk.dsk: STC-CONV: 1024 bytes after the end of the program are not listed\n");
  EXPECT_EQ(listed.exit_code, 0);
  // Into a host file, the same note.
  ProgramRun to_file = run({"list", "-o", "out.bas", "disk.dsk", "STC-CONV"});
  EXPECT_EQ(to_file.err, listed.err);
  EXPECT_EQ(read_file(dir.file("out.bas")), Bytes(listed.out.begin(), listed.out.end()));
  // A program that ends where its length says lists without a word.
  ProgramRun clean = run({"list", "disk.dsk", "CLEAN"});
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(clean.out, listed.out);
  // The help says what put --basic cannot make.
  EXPECT_NE(run({"list", "--help"}).out.find("cannot make them"), std::string::npos);

  ASSERT_EQ(run({"unpack", "disk.dsk", "folder"}).exit_code, 0);
  EXPECT_EQ(read_file(dir.file("folder/STC-CONV")), data);
  ASSERT_EQ(run({"new", "copy.dsk"}).exit_code, 0);
  ASSERT_EQ(run({"cp", "disk.dsk", "STC-CONV", "copy.dsk"}).exit_code, 0);
  ProgramRun copied = run({"cat", "copy.dsk", "STC-CONV"});
  EXPECT_EQ(Bytes(copied.raw_out.begin(), copied.raw_out.end()), data);
  EXPECT_EQ(run({"list", "copy.dsk", "STC-CONV"}).err,
            "dskutil: copy.dsk: STC-CONV: 1024 bytes after the end of the program are not listed\n");
}

}  // namespace
