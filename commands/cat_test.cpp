// cat's core: the files' bytes in the order named, all of them or none.
#include "commands/cat.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"

namespace {

// A sink whose writes fail from the `fails`th on (counting from 0).
class FailingSink : public KeptFiles {
 public:
  explicit FailingSink(std::size_t fails) : fails_(fails) {}
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override {
    if (kept.size() == fails_) return fail("cannot write to standard output: no room");
    return KeptFiles::file(parts, bytes);
  }

 private:
  std::size_t fails_;
};

FixtureImage three_files() {
  FixtureImage image;
  image.add_file(0, "ONE", pattern_bytes(700, 1), FixtureImage::data_sectors(2));
  image.add_file(1, "TWO", pattern_bytes(30, 2), FixtureImage::data_sectors(1, 2));
  image.add_file(2, "LONG", pattern_bytes(1500, 3), FixtureImage::data_sectors(3, 3));
  return image;
}

Report run_cat(FixtureImage& image, std::vector<std::string> names, FileSink& sink) {
  Result<CatRequest> request = cat_request({std::move(names)});
  EXPECT_TRUE(request);
  return command_cat(image.disk(), "d.dsk", *request, sink);
}

TEST(Cat, WritesEachFileOnceInTheOrderNamed) {
  FixtureImage image = three_files();
  KeptFiles sink;
  Report report = run_cat(image, {"TWO", "*", "one"}, sink);
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.pieces().size(), 0u);
  ASSERT_EQ(sink.kept.size(), 3u);
  EXPECT_EQ(sink.kept[0].bytes, pattern_bytes(30, 2));
  EXPECT_EQ(sink.kept[1].bytes, pattern_bytes(700, 1));
  EXPECT_EQ(sink.kept[2].bytes, pattern_bytes(1500, 3));
  EXPECT_EQ(sink.kept[2].parts, std::vector<std::string>{"LONG"});
}

// A damaged chain, a directory or a name that matches nothing: every one is named, and not a
// byte of the others is written.
TEST(Cat, WritesNothingWhenAnyFileCannotBeRead) {
  FixtureImage image = three_files();
  image.set_link({4, 4}, {0, 0});  // LONG's chain ends after its first sector
  add_directory_entry(image, 3, "sub", 1, 0);
  KeptFiles sink;
  Report report = run_cat(image, {"ONE", "LONG", "sub", "none"}, sink);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_TRUE(sink.kept.empty());
  std::vector<Notice> notices = report.notices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notice_text(notices[0]), "d.dsk: none: no such file");
  EXPECT_EQ(notice_text(notices[1]),
            "d.dsk: LONG: the chain ends after 1 sector where the length needs 3; nothing is copied");
  EXPECT_EQ(notice_text(notices[2]),
            "d.dsk: sub: a directory, which has no bytes; get copies its files");
}

TEST(Cat, AFailedWriteEndsTheOutput) {
  FixtureImage image = three_files();
  FailingSink sink(1);
  Report report = run_cat(image, {"*"}, sink);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_EQ(sink.kept.size(), 1u);
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(notice_text(report.notices()[0]), "d.dsk: TWO: cannot write to standard output: no room");
}

}  // namespace
