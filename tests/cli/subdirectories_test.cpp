// Subdirectories across the commands: the listing and DIR/NAME arguments, copying a tree out and
// back, refusals of the commands that change a tree, and names that are one directory's. What
// check says of a tree, what pack keeps of one, and mkdir and rmdir are in their own files.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using json = nlohmann::json;

TEST(Subdirectory, ListingShowsPathsAndCheckIsClean) {
  TempDir dir;
  subdirectory_image(true).save(dir.file("dir.mgt"));
  ProgramRun run = run_in(dir, {"ls", "dir.mgt"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("subdir/     DIR       0    0     -       - -"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("subdir/code CODE      5    1 32768   32768 -"), std::string::npos) << run.out;
  run = run_in(dir, {"ls", "--json", "dir.mgt"});
  json files = json::parse(run.out)["files"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["start"], nullptr);
  EXPECT_EQ(files[0]["execute"], nullptr);
  EXPECT_EQ(files[0]["directory"], nullptr);
  EXPECT_EQ(files[1]["path"], "subdir/code");
  EXPECT_EQ(files[1]["directory"], "subdir");
  run = run_in(dir, {"check", "dir.mgt"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  run = run_in(dir, {"cat", "dir.mgt", "SUBDIR/code"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "hello");
  EXPECT_EQ(run_in(dir, {"cat", "dir.mgt", "code"}).exit_code, 1);  // not at the top level
  run = run_in(dir, {"cat", "dir.mgt", "subdir"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("a directory"), std::string::npos) << run.err;
}

TEST(Subdirectory, UnpackAndPackGiveTheSameBytesAndGetMakesFolders) {
  TempDir dir;
  FixtureImage image = subdirectory_image(true);
  image.save(dir.file("dir.mgt"));
  write_file(dir.file("note"), std::string("a note"));
  ASSERT_EQ(run_in(dir, {"mkdir", "dir.mgt", "subdir/deeper"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--dir", "subdir/deeper", "dir.mgt", "note"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--as", "subdir/code2", "dir.mgt", "note"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--as", "code", "dir.mgt", "note"}).exit_code, 0);  // another directory
  Bytes disk = read_file(dir.file("dir.mgt"));
  ProgramRun run = run_in(dir, {"unpack", "dir.mgt", "out"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(dir.file("out/subdir/code")) == kSubdirectoryCodeData);
  EXPECT_EQ(read_file(dir.file("out/subdir/deeper/note")).size(), 6u);
  run = run_in(dir, {"pack", "out", "again.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(dir.file("again.mgt")) == disk);

  run = run_in(dir, {"get", "-C", "got", "dir.mgt", "*"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(dir.file("got/subdir/code")) == kSubdirectoryCodeData);
  EXPECT_TRUE(std::filesystem::exists(dir.file("got/subdir/deeper/note")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("got/code")));
  EXPECT_EQ(run_in(dir, {"check", "dir.mgt"}).exit_code, 0);
}

TEST(Subdirectory, RefusedChangesLeaveTheImageUnchanged) {
  TempDir dir;
  subdirectory_image().save(dir.file("dir.mgt"));
  write_file(dir.file("note"), std::string("x"));
  Bytes before = read_file(dir.file("dir.mgt"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"rmdir", "dir.mgt", "subdir"}, "the directory is not empty"},
      {{"rm", "dir.mgt", "subdir"}, "rmdir removes it"},
      {{"mkdir", "dir.mgt", "subdir"}, "there already"},
      {{"mkdir", "dir.mgt", "nowhere/x"}, "no such directory"},
      {{"put", "--dir", "nowhere", "dir.mgt", "note"}, "no such directory"},
      {{"rmdir", "dir.mgt", "subdir/code"}, "not a directory"},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_in(dir, c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args[0] << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(dir.file("dir.mgt")) == before) << c.args[0];
  }
}

TEST(Subdirectory, NamesAreOneDirectorysAndADirectoryComesBackWhole) {
  TempDir dir;
  subdirectory_image().save(dir.file("dir.mgt"));
  write_file(dir.file("code"), std::string("top"));
  // The same name at the top level and inside: two files, each found by its own path.
  ASSERT_EQ(run_in(dir, {"put", "dir.mgt", "code"}).exit_code, 0);
  EXPECT_EQ(run_in(dir, {"cat", "dir.mgt", "code"}).out, "top");
  EXPECT_EQ(run_in(dir, {"cat", "dir.mgt", "subdir/code"}).out, "hello");
  ASSERT_EQ(run_in(dir, {"mv", "dir.mgt", "subdir/code", "inner"}).exit_code, 0);
  EXPECT_EQ(run_in(dir, {"cat", "dir.mgt", "subdir/inner"}).out, "hello");
  ASSERT_EQ(run_in(dir, {"mv", "dir.mgt", "subdir/inner", "code"}).exit_code, 0);
  // A BASIC program goes into a directory too, beside one of its name at the top level.
  write_file(dir.file("in.bas"), std::string("10 PRINT \"IN\"\n"));
  write_file(dir.file("top.bas"), std::string("10 PRINT \"TOP\"\n"));
  ASSERT_EQ(run_in(dir, {"put", "--basic", "--as", "subdir/menu", "dir.mgt", "in.bas"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--basic", "--as", "menu", "dir.mgt", "top.bas"}).exit_code, 0);
  EXPECT_NE(run_in(dir, {"list", "dir.mgt", "subdir/menu"}).out.find("PRINT \"IN\""), std::string::npos);
  EXPECT_NE(run_in(dir, {"list", "dir.mgt", "menu"}).out.find("PRINT \"TOP\""), std::string::npos);
  EXPECT_EQ(run_in(dir, {"check", "dir.mgt"}).exit_code, 0);

  // rmdir erases an empty directory as rm erases a file; undelete brings it back, byte for byte.
  ASSERT_EQ(run_in(dir, {"mkdir", "dir.mgt", "subdir/empty"}).exit_code, 0);
  Bytes made = read_file(dir.file("dir.mgt"));
  ASSERT_EQ(run_in(dir, {"rmdir", "dir.mgt", "subdir/empty"}).exit_code, 0);
  EXPECT_EQ(run_in(dir, {"cat", "dir.mgt", "subdir/empty"}).exit_code, 1);
  ProgramRun run = run_in(dir, {"undelete", "dir.mgt", "subdir/empty"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(read_file(dir.file("dir.mgt")) == made);

  // A file added to an unpacked directory's folder goes into that directory.
  ASSERT_EQ(run_in(dir, {"unpack", "dir.mgt", "out"}).exit_code, 0);
  write_file(dir.file("out/subdir/empty/added"), std::string("new"));
  run = run_in(dir, {"pack", "out", "again.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run_in(dir, {"cat", "again.mgt", "subdir/empty/added"}).out, "new");
}

}  // namespace
