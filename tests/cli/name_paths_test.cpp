// End-to-end tests of names as paths: a top-level name holding a '/' is shown and typed with
// the '/' escaped, never as a file in a directory, and ls fits a deep path in 80 columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The directory "a" holding "b", and at the top level "a/b" and "c/d", each file its own text.
FixtureImage slash_image() {
  FixtureImage image;
  add_directory_entry(image, 0, "a", 1, 0);
  image.add_file(1, "b", text_bytes("in a"), FixtureImage::data_sectors(1));
  image.slot(1)[kEntryParentDirectory] = 1;
  image.add_file(2, "a/b", text_bytes("top"), FixtureImage::data_sectors(1, 1));
  image.add_file(3, "c/d", text_bytes("cd"), FixtureImage::data_sectors(1, 2));
  return image;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(NamePaths, ATopLevelNameWithASlashIsNeverShownOrTakenAsAPath) {
  TempDir dir;
  const std::string cwd = dir.path().string();
  slash_image().save(dir.file("s.dsk"));

  ProgramRun ls = run_command({"ls", "s.dsk"}, "", cwd);
  ASSERT_EQ(ls.exit_code, 0) << ls.err;
  std::vector<std::string> lines = lines_of(ls.out);
  ASSERT_EQ(lines.size(), 7u) << ls.out;
  EXPECT_TRUE(lines[3].starts_with("a/b    ")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("a\\x2Fb ")) << lines[4];
  EXPECT_TRUE(lines[5].starts_with("c\\x2Fd ")) << lines[5];
  ProgramRun json = run_command({"ls", "--json", "s.dsk"}, "", cwd);
  EXPECT_NE(json.out.find(R"("name":"b","path":"a/b","directory":"a")"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("name":"a\\x2Fb","path":"a\\x2Fb","directory":null)"),
            std::string::npos)
      << json.out;

  // As typed: \x2F is the name's own byte, a/b the path; a path that leads nowhere still finds
  // a top-level name that reads as it.
  struct Read {
    std::string name, text;
  };
  for (const Read& read : {Read{"a\\x2Fb", "top"}, Read{"a\\x2fb", "top"}, Read{"a/b", "in a"},
                           Read{"c\\x2Fd", "cd"}, Read{"c/d", "cd"}}) {
    ProgramRun cat = run_command({"cat", "s.dsk", read.name}, "", cwd);
    EXPECT_EQ(cat.exit_code, 0) << read.name << ": " << cat.err;
    EXPECT_EQ(cat.out, read.text) << read.name;
  }
  ProgramRun none = run_command({"cat", "s.dsk", "a\\x2Fz"}, "", cwd);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "dskutil: s.dsk: a\\x2Fz: no such file\n");
  ProgramRun in_a = run_command({"cat", "s.dsk", "a/z"}, "", cwd);
  EXPECT_EQ(in_a.err, "dskutil: s.dsk: a/z: no such file\n");

  // get writes the top-level one under its own escaped name, and rm takes it alone.
  ProgramRun get = run_command({"get", "-C", "out", "s.dsk", "a\\x2Fb"}, "", cwd);
  EXPECT_EQ(get.exit_code, 0) << get.err;
  EXPECT_EQ(read_file(dir.file("out/a%2Fb")), text_bytes("top"));
  EXPECT_FALSE(file_exists(dir.file("out/a/b")));
  ProgramRun rm = run_command({"rm", "s.dsk", "a\\x2Fb"}, "", cwd);
  EXPECT_EQ(rm.exit_code, 0) << rm.err;
  EXPECT_EQ(run_command({"cat", "s.dsk", "a/b"}, "", cwd).out, "in a");
  EXPECT_EQ(run_command({"cat", "s.dsk", "a\\x2Fb"}, "", cwd).exit_code, 1);
}

// Twelve directories, each inside the last, and a file in the deepest: every line of ls fits
// in 80 columns, a path too wide for its column cut at the front with .../ before whole names.
TEST(NamePaths, LsFitsADeepPathInEightyColumns) {
  TempDir dir;
  FixtureImage image;
  std::string path;
  for (int level = 1; level <= 12; ++level) {
    std::string name = "director" + std::to_string(level);
    add_directory_entry(image, level - 1, name, static_cast<std::uint8_t>(level),
                        static_cast<std::uint8_t>(level - 1));
    path += name + "/";
  }
  image.add_file(12, "thefile", text_bytes("deep"), FixtureImage::data_sectors(1));
  image.slot(12)[kEntryParentDirectory] = 12;
  image.save(dir.file("deep.dsk"));

  ProgramRun ls = run_command({"ls", "deep.dsk"}, "", dir.path().string());
  ASSERT_EQ(ls.exit_code, 0) << ls.err;
  std::vector<std::string> lines = lines_of(ls.out);
  ASSERT_EQ(lines.size(), 16u) << ls.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_TRUE(lines[2].starts_with("director1/ ")) << lines[2];
  const std::string& deepest = lines[14];
  EXPECT_TRUE(deepest.starts_with(".../")) << deepest;
  EXPECT_NE(deepest.find("/director12/thefile "), std::string::npos) << deepest;
  // What is cut is whole names, and the path read from --json is all there.
  ProgramRun json = run_command({"ls", "--json", "deep.dsk"}, "", dir.path().string());
  EXPECT_NE(json.out.find("\"path\":\"" + path + "thefile\""), std::string::npos) << json.out;
  EXPECT_EQ(run_command({"cat", "deep.dsk", path + "thefile"}, "", dir.path().string()).out,
            "deep");
}

}  // namespace
