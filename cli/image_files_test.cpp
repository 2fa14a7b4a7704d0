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

// A member is named by its name as stored, as shown, or by its place; its place is the form
// where another member shares its name. A name comes before a place that reads the same.
TEST(MemberPlace, NameThenShownNameThenPlaceFromOne) {
  const std::vector<std::string> members = {"x.dsk", "x.dsk", "a\x01.dsk", "#1"};
  struct Case {
    std::string named;
    std::optional<std::size_t> place;
  };
  const Case cases[] = {
      {"x.dsk", 0},    {"a\x01.dsk", 2}, {"a\\x01.dsk", 2}, {"#2", 1},
      {"#1", 3},       {"#3", 2},        {"#02", 1},        {"#0", std::nullopt},
      {"#5", std::nullopt}, {"#", std::nullopt}, {"#2x", std::nullopt}, {"#-1", std::nullopt},
      {"y.dsk", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(member_place(members, c.named), c.place) << c.named;
  EXPECT_EQ(member_form(members, 0), "x.dsk");
  EXPECT_EQ(member_form(members, 1), "#2");
  EXPECT_EQ(member_form(members, 2), "a\\x01.dsk");
  EXPECT_EQ(member_form(members, 3), "#1") << "a name like a place is reached by its name";
  for (std::size_t place = 0; place < members.size(); ++place)
    EXPECT_EQ(member_place(members, member_form(members, place)), place) << place;
}
