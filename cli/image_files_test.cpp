// Which host file and zip member an IMAGE argument names.
#include "cli/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(ImageArgument, AnExistingPathWinsThenTheShortestArchiveBeforeAColon) {
  TempDir dir;
  // Relative paths, from inside the folder, as a user types them.
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const char* file : {"x.zip", "C", "odd:name.dsk"}) write_file(file, Bytes{1});
  std::filesystem::create_directory("sub");
  write_file("sub/y.zip", Bytes{1});
  struct Case {
    std::string argument, file;
    std::optional<std::string> member;
  };
  const Case cases[] = {
      {"x.zip", "x.zip", std::nullopt},
      {"x.zip:a.dsk", "x.zip", "a.dsk"},
      {"sub/y.zip:a.dsk", "sub/y.zip", "a.dsk"},
      {"x.zip:in/side:b.dsk", "x.zip", "in/side:b.dsk"},  // the member may hold a colon
      {"odd:name.dsk", "odd:name.dsk", std::nullopt},      // it exists as given
      {"C:\\x.zip:a.dsk", "C:\\x.zip:a.dsk", std::nullopt},  // a drive letter, not the file C
      {"C:/x.zip", "C:/x.zip", std::nullopt},
      {"missing.zip:a.dsk", "missing.zip:a.dsk", std::nullopt},
      {"x.zip:", "x.zip:", std::nullopt},
      {":a.dsk", ":a.dsk", std::nullopt},
  };
  for (const Case& c : cases) {
    ImageArgument named = image_argument(c.argument);
    EXPECT_EQ(named.file, c.file) << c.argument;
    EXPECT_EQ(named.member, c.member) << c.argument;
  }
  std::filesystem::current_path(before);
}

}  // namespace
