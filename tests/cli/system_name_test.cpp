// End-to-end tests of what a disk is called: one rule for ls, info, the menu's D, label,
// mkdir and new; a disk whose bytes cannot tell SAMDOS from MasterDos is called by both
// names; a label beginning with '*' is none.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fs/entry_fields.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

// What each reader calls the disk in disk.dsk: ls's first line, info's system and label
// lines, the JSON system and label, and the menu's D header.
struct Called {
  std::string ls;
  std::string info;
  json system;
  json label;
  std::string menu;
};

Called called(const TempDir& dir) {
  Called c;
  std::string ls = dsk(dir, {"ls", "disk.dsk"}).out;
  c.ls = ls.substr(0, ls.find('\n'));
  std::string info = dsk(dir, {"info", "disk.dsk"}).out;
  c.info = info.substr(0, info.find("serial"));
  json object = json::parse(dsk(dir, {"info", "--json", "disk.dsk"}).out);
  c.system = object["system"];
  c.label = object["label"];
  EXPECT_EQ(json::parse(dsk(dir, {"ls", "--json", "disk.dsk"}).out)["system"], c.system);
  std::string menu = run_program("o\ndisk.dsk\nd\nq\n", dir.path().string()).out;
  std::size_t header = menu.find("***");
  c.menu = header == std::string::npos ? menu : menu.substr(header, menu.find('\n', header) + 1 - header);
  return c;
}

void expect_called(const TempDir& dir, const Called& expected, const std::string& what) {
  Called got = called(dir);
  EXPECT_EQ(got.ls, expected.ls) << what;
  EXPECT_EQ(got.info, expected.info) << what;
  EXPECT_EQ(got.system, expected.system) << what;
  EXPECT_EQ(got.label, expected.label) << what;
  EXPECT_EQ(got.menu, expected.menu) << what;
}

const Called kEither = {"SAMDOS or MasterDos disk, no label",
                        "system           SAMDOS or MasterDos\nlabel            -\n",
                        "SAMDOS or MasterDos", nullptr, "*** SAMDOS or MasterDos directory:\n"};
const Called kSamdos = {"SAMDOS disk, no label", "system           SAMDOS\nlabel            -\n",
                        "SAMDOS", nullptr, "*** SAMDOS directory:\n"};
const Called kMasterDosUnlabelled = {"MasterDos disk, no label",
                                     "system           MasterDos\nlabel            -\n",
                                     "MasterDos", nullptr, "*** MasterDos directory: \n"};

TEST(SystemName, EveryReaderCallsADiskByOneRule) {
  TempDir dir;
  // new with no options: the all-zero disk, which both systems read alike.
  ASSERT_EQ(dsk(dir, {"new", "disk.dsk"}).exit_code, 0);
  expect_called(dir, kEither, "new");
  // A label makes it MasterDos's, and clearing it makes it either system's again.
  ASSERT_EQ(dsk(dir, {"label", "disk.dsk", "WORK"}).exit_code, 0);
  expect_called(dir, {"MasterDos disk, label WORK", "system           MasterDos\nlabel            WORK\n",
                      "MasterDos", "WORK", "*** MasterDos directory: WORK\n"},
                "labelled");
  ASSERT_EQ(dsk(dir, {"label", "--clear", "disk.dsk"}).exit_code, 0);
  expect_called(dir, kEither, "label cleared");
  // A subdirectory is MasterDos's too.
  ASSERT_EQ(dsk(dir, {"mkdir", "disk.dsk", "games"}).exit_code, 0);
  expect_called(dir, kMasterDosUnlabelled, "with a directory");
  ASSERT_EQ(dsk(dir, {"rmdir", "disk.dsk", "games"}).exit_code, 0);
  expect_called(dir, kEither, "directory removed");

  // new --samdos and new --masterdos say which; label and mkdir take the rule's SAMDOS.
  ASSERT_EQ(dsk(dir, {"new", "-f", "--samdos", "disk.dsk"}).exit_code, 0);
  expect_called(dir, kSamdos, "new --samdos");
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"label", "disk.dsk", "X"}, {"mkdir", "disk.dsk", "games"}}) {
    ProgramRun run = dsk(dir, refused);
    EXPECT_EQ(run.exit_code, 1) << refused[0];
    EXPECT_NE(run.err.find("SAMDOS"), std::string::npos) << run.err;
  }
  ASSERT_EQ(dsk(dir, {"new", "-f", "--masterdos", "disk.dsk"}).exit_code, 0);
  expect_called(dir, kMasterDosUnlabelled, "new --masterdos");
  Bytes made = read_file(dir.file("disk.dsk"));
  EXPECT_EQ(std::string(made.begin() + kEntryDiskName, made.begin() + kEntryDiskName + 10),
            "*         ");
  ASSERT_EQ(dsk(dir, {"mkdir", "disk.dsk", "games"}).exit_code, 0);
  EXPECT_EQ(dsk(dir, {"new", "-f", "--samdos", "--masterdos", "disk.dsk"}).exit_code, 2);
}

TEST(SystemName, ALabelBeginningWithAStarIsNone) {
  TempDir dir;
  // As MasterDos formats a disk without a label: '*' and nine spaces; and any label that
  // begins with '*', on a disk of more directory tracks too.
  for (const char* area : {"*         ", "*GAMES"}) {
    FixtureImage image;
    image.set_disk_name(area);
    image.store("FILE", pattern_bytes(700, 1));
    image.save(dir.file("disk.dsk"));
    expect_called(dir, kMasterDosUnlabelled, area);
  }
  // label refuses to write one, which would read back as none.
  ProgramRun run = dsk(dir, {"label", "disk.dsk", "*NEW"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("does not start with \\xFF or * (which read as none)"), std::string::npos)
      << run.err;
  run = dsk(dir, {"new", "-f", "--label", "*NEW", "disk.dsk"});
  EXPECT_NE(run.exit_code, 0);
}

TEST(SystemName, ADiskOfEitherSystemUnpacksAndPacksAsItWas) {
  TempDir dir;
  FixtureImage image;
  image.store("FILE", pattern_bytes(700, 1));
  image.save(dir.file("disk.dsk"));
  ASSERT_EQ(dsk(dir, {"unpack", "disk.dsk", "folder"}).exit_code, 0);
  std::string manifest = [&] {
    Bytes text = read_file(dir.file("folder/manifest.json"));
    return std::string(text.begin(), text.end());
  }();
  EXPECT_NE(manifest.find("\"system\": \"SAMDOS or MasterDos\""), std::string::npos) << manifest;
  ASSERT_EQ(dsk(dir, {"pack", "folder", "again.dsk"}).exit_code, 0);
  EXPECT_TRUE(read_file(dir.file("again.dsk")) == read_file(dir.file("disk.dsk")));
  // A manifest written before the disk was called by both names said SAMDOS: it packs the same.
  std::size_t at = manifest.find("SAMDOS or MasterDos");
  manifest.replace(at, 19, "SAMDOS");
  write_file(dir.file("folder/manifest.json"), manifest);
  ProgramRun pack = dsk(dir, {"pack", "folder", "old.dsk"});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_TRUE(read_file(dir.file("old.dsk")) == read_file(dir.file("disk.dsk")));
}

}  // namespace
