// rmdir's core: empty directories removed, all of them or none.
#include "commands/rmdir.h"

#include <gtest/gtest.h>

#include "commands/mkdir.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// EMPTY and FULL (which holds FULL/INNER) at the top, and a file CODE.
FixtureImage two_directories() {
  FixtureImage image;
  image.store("CODE", pattern_bytes(10, 1));
  // FULL has to come before FULL/INNER, which is made inside it.
  for (const char* path : {"EMPTY", "FULL", "FULL/INNER"})
    EXPECT_TRUE(command_mkdir(image.disk(), "d.dsk", *mkdir_request({path})).ok()) << path;
  return image;
}

// Takes options rather than a request, so that each test also runs the parsing of names in
// rmdir_request.
Report removed(FixtureImage& image, RmdirOptions options) {
  Result<RmdirRequest> request = rmdir_request(options);
  EXPECT_TRUE(request) << request.failure().message;
  return command_rmdir(image.disk(), "d.dsk", *request);
}

TEST(Rmdir, RemovesEmptyDirectoriesByNameOrSlot) {
  FixtureImage image = two_directories();
  // Removing INNER, the only entry in FULL, leaves FULL empty, so that the removal by slot below
  // can succeed.
  ASSERT_TRUE(removed(image, {{"FULL/INNER", "EMPTY"}, std::nullopt, false}).ok());
  int full = find_files(image.disk(), "FULL")[0].index;
  // No names are given here: the slot alone picks the directory.
  ASSERT_TRUE(removed(image, {{}, full, false}).ok());
  std::vector<FileInfo> left = list_files(image.disk(), false);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].type, kTypeCode);
}

// One refusal among several keeps no removal (the empty directory's neither), and names each fault
// before the last line.
TEST(Rmdir, AnyRefusalKeepsNoRemoval) {
  FixtureImage image = two_directories();
  Report report = removed(image, {{"EMPTY", "FULL", "CODE", "NONE"}, std::nullopt, false});
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_FALSE(report.changes_kept());
  std::vector<std::string> lines;
  for (const Notice& notice : report.notices()) lines.push_back(notice_text(notice));
  // NONE comes first because names are matched before any directory is judged. EMPTY has no line:
  // its own removal went through in memory, and it is the report's outcome that stops it from
  // being kept.
  EXPECT_EQ(lines, (std::vector<std::string>{"d.dsk: NONE: no such file",
                                             "d.dsk: FULL: the directory is not empty",
                                             "d.dsk: CODE: not a directory",
                                             "d.dsk: nothing is removed"}));
}

TEST(Rmdir, AProtectedDirectoryNeedsForce) {
  FixtureImage image = two_directories();
  int empty = find_files(image.disk(), "EMPTY")[0].index;
  set_file_flags(image.disk(), empty, std::nullopt, true);
  // The refused call leaves the entry in its slot, so the same index serves for the forced one.
  EXPECT_FALSE(removed(image, {{}, empty, false}).ok());
  EXPECT_TRUE(removed(image, {{}, empty, true}).ok());
}

TEST(Rmdir, ADiskWithoutDirectoriesIsRefusedFirst) {
  FixtureImage image;
  image.set_kind(255);
  Report report = removed(image, {{"ANY"}, std::nullopt, false});
  // The refusal returns before names are matched, so neither a missing ANY nor the closing line
  // adds a second notice.
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(report.notices()[0].name, "");
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
}

}  // namespace
