// mv's core: the one file a pattern or a slot names, renamed, or the image left as it was.
#include "commands/mv.h"

#include <gtest/gtest.h>

#include "commands/name_text.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

Bytes bytes_of(DiskImage& disk) {
  auto bytes = image_bytes(disk);
  return {bytes.begin(), bytes.end()};
}

// Two files, CODE1 and CODE2, and an erased OLD in slot 2.
FixtureImage two_files() {
  FixtureImage image;
  image.store("CODE1", pattern_bytes(600, 1));
  image.store("CODE2", pattern_bytes(700, 2));
  image.erase(image.store("OLD", pattern_bytes(100, 3)));
  return image;
}

MvRequest request_of(const MvOptions& options) {
  Result<MvRequest> request = mv_request(options);
  EXPECT_TRUE(request) << request.failure().message;
  return *request;
}

TEST(Mv, RenamesTheOneFileAPatternOrASlotNames) {
  for (bool by_slot : {false, true}) {
    FixtureImage image = two_files();
    MvOptions options{"*2", "NEW", std::nullopt};
    if (by_slot) options = {"", "NEW", 1};
    Report report = command_mv(image.disk(), "d.dsk", request_of(options));
    EXPECT_TRUE(report.ok()) << by_slot;
    EXPECT_EQ(report.notices().size(), 0u);
    EXPECT_EQ(find_files(image.disk(), "NEW").size(), 1u);
    EXPECT_EQ(find_files(image.disk(), "NEW")[0].index, 1);
    EXPECT_TRUE(find_files(image.disk(), "CODE2").empty());
  }
}

// Whatever stops the rename is named, as the shell prints it after `dskutil: `, and no byte of
// the image changes.
TEST(Mv, ARefusalNamesWhyAndLeavesTheImage) {
  struct Case {
    MvOptions options;
    std::string line;
  };
  const Case cases[] = {
      {{"CODE*", "NEW", std::nullopt}, "d.dsk: CODE*: matches 2 files; mv renames one"},
      {{"NONE", "NEW", std::nullopt}, "d.dsk: NONE: no such file"},
      {{"CODE1", "code2", std::nullopt}, "d.dsk: code2: another file has the new name"},
      {{"", "NEW", 2}, "d.dsk: no such file"},   // erased
      {{"", "NEW", 60}, "d.dsk: no such file"},  // past the directory's end
  };
  for (const Case& c : cases) {
    FixtureImage image = two_files();
    Bytes before = bytes_of(image.disk());
    Report report = command_mv(image.disk(), "d.dsk", request_of(c.options));
    EXPECT_EQ(report.outcome(), Outcome::kFailed) << c.line;
    ASSERT_EQ(report.notices().size(), 1u) << c.line;
    EXPECT_EQ(notice_text(report.notices()[0]).substr(0, c.line.size()), c.line);
    EXPECT_EQ(bytes_of(image.disk()), before) << c.line;
  }
}

TEST(Mv, RequestRefusesMalformedNamesOnlyWhereTheyAreUsed) {
  EXPECT_FALSE(mv_request({"A\\xZZ", "NEW", std::nullopt}));
  EXPECT_FALSE(mv_request({"OLD", "ELEVEN_LONG", std::nullopt}));
  EXPECT_FALSE(mv_request({"OLD", "N*", std::nullopt}));
  // The slot names the file: the old name is not read.
  EXPECT_TRUE(mv_request({"A\\xZZ", "NEW", 0}));
  Result<MvRequest> escaped = mv_request({"DIR/A\\x41", "B\\x42", std::nullopt});
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->pattern, "DIR/AA");
  EXPECT_EQ(shown_name(escaped->new_name), "BB");
}

}  // namespace
