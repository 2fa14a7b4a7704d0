// screen's core: a PNG for each screen file matched, and every one that cannot be drawn named.
#include "commands/screen.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"
#include "tests/support/screen_fixture.h"

namespace {

const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

FixtureImage screens() {
  FixtureImage image;
  std::size_t taken = add_screen_file(image, 0, "TITLE", 4, screen_file_data(4, pattern_bytes(screen_memory(4), 1)));
  taken += add_screen_file(image, 1, "ta/les", 1, screen_file_data(1, pattern_bytes(screen_memory(1), 2)),
                           StoredPacking::kPlain, taken);
  image.add_file(2, "TCODE", Bytes{1, 2, 3}, FixtureImage::data_sectors(1, taken));
  return image;
}

Report run_screen(FixtureImage& image, ScreenOptions options, FileSink& sink) {
  Result<ScreenRequest> request = screen_request(options);
  EXPECT_TRUE(request);
  return command_screen(image.disk(), "s.dsk", *request, sink);
}

TEST(Screen, EachPictureThatCanBeDrawnIsWrittenAndTheOthersNamed) {
  FixtureImage image = screens();
  KeptFiles sink;
  // A pattern's file that is no screen is named as skipped, and no failure.
  Report report = run_screen(image, {.names = {"T*"}}, sink);
  EXPECT_EQ(report.outcome(), Outcome::kDone);
  ASSERT_EQ(sink.kept.size(), 3u);
  EXPECT_TRUE(sink.kept[0].is_folder);  // the folder, made when missing
  EXPECT_EQ(sink.kept[1].parts, std::vector<std::string>{"TITLE.png"});
  EXPECT_EQ(sink.kept[2].parts, std::vector<std::string>{"ta%2Fles.png"});
  for (std::size_t i = 1; i < sink.kept.size(); ++i)
    EXPECT_TRUE(std::equal(kPngSignature.begin(), kPngSignature.end(), sink.kept[i].bytes.begin()));
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(notice_text(report.notices()[0]), "s.dsk: TCODE: not a screen file (CODE); skipped");
  // Named as it is, it is refused.
  KeptFiles named;
  Report refused = run_screen(image, {.names = {"TITLE", "TCODE"}}, named);
  EXPECT_EQ(refused.outcome(), Outcome::kFailed);
  ASSERT_EQ(refused.notices().size(), 1u);
  EXPECT_TRUE(notice_text(refused.notices()[0]).starts_with("s.dsk: TCODE: "));
  EXPECT_TRUE(notice_text(refused.notices()[0]).ends_with("; nothing is written"));
  // The other frame is another picture only where something flashes: these are the same.
  KeptFiles second;
  run_screen(image, {.names = {"TITLE"}, .second_frame = true}, second);
  ASSERT_EQ(second.kept.size(), 2u);
  EXPECT_EQ(second.kept[1].bytes, sink.kept[1].bytes);
}

TEST(Screen, OnePictureForOnePlace) {
  EXPECT_FALSE(screen_request({.names = {"A", "B"}, .one_file = true}));
  FixtureImage image = screens();
  KeptFiles sink;
  Report report = run_screen(image, {.names = {"t*"}, .one_file = true}, sink);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_TRUE(sink.kept.empty());
  ASSERT_EQ(report.notices().size(), 2u);
  EXPECT_EQ(notice_text(report.notices()[1]), "s.dsk: t*: matches 2 files; -o writes one picture");
}

}  // namespace
