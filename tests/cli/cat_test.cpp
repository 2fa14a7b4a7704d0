// End-to-end tests of cat: several files in the order named, and the bytes get gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/foreign_disk.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

// cat of several files writes each once, in the order the names give them.
TEST(CatCommand, WritesSeveralFilesInTheOrderNamed) {
  TempDir dir;
  std::vector<StoredFile> files = files_of_each_length();
  image_with(files, 600).save(dir.file("image.dsk"));
  ASSERT_GE(files.size(), 3u);
  std::vector<std::string> args = {"cat", "image.dsk"};
  std::string expected;
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    args.push_back(file->name);
    expected += text_of(file->data);
  }
  args.push_back("*");  // each file once: all of them are written already
  ProgramRun run = run_command(args, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.raw_out == expected);
  ProgramRun all = run_command({"cat", "image.dsk", "*"}, "", dir.path().string());
  expected.clear();
  for (const StoredFile& file : files) expected += text_of(file.data);
  EXPECT_TRUE(all.raw_out == expected);
}

TEST(CatCommand, GivesTheBytesGetGivesOfForeignFiles) {
  ForeignDisk disk;
  for (const char* name : {"code", "snap48", "special"}) {
    auto file = std::ranges::find(disk.files, std::string(name), &ForeignFixtureFile::name);
    std::string expected(file->data.begin(), file->data.end());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cat", disk.path, name}, {"get", "-o", "-", disk.path, name}}) {
      ProgramRun run = disk.run(args);
      EXPECT_EQ(run.exit_code, 0) << args[0] << " " << name << ": " << run.err;
      EXPECT_TRUE(run.raw_out == expected) << args[0] << " " << name;
    }
  }
}

}  // namespace
