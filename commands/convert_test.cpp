// convert's core: odd tracks refused unless lossy, and the image in the form OUT's name says.
#include "commands/convert.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"

namespace {

// Runs convert's core in memory, from options to encoded bytes, on images filled from a fixture.
// One test follows the refusal of odd tracks and its lifting by lossy; the other encodes to
// several forms and reads each back through ImageReader.
TEST(Convert, OddTracksAreRefusedUnlessLossy) {
  FixtureImage image = random_filled_image(4);
  ImageForm edsk{.layout = ImageLayout::kEdsk, .odd_tracks = {3, 140}};
  Result<ConvertRequest> request = convert_request({.out = "out.dsk"});
  ASSERT_TRUE(request);
  std::vector<std::uint8_t> file;
  Report refused = command_convert(image.disk(), "in.edsk", edsk, *request, file);
  EXPECT_EQ(refused.outcome(), Outcome::kFailed);
  // The vector began empty, so this shows that the refusal came before any encoding.
  EXPECT_TRUE(file.empty());
  ASSERT_EQ(refused.notices().size(), 1u);
  EXPECT_TRUE(notice_text(refused.notices()[0]).starts_with("in.edsk: tracks "))
      << notice_text(refused.notices()[0]);
  EXPECT_TRUE(notice_text(refused.notices()[0]).ends_with(" are not ten 512-byte sectors numbered 1 to 10, and would be lost; --lossy converts without them"));
  edsk.odd_tracks = {3};
  // The space after "track" matters: without it the plural wording would pass too.
  EXPECT_TRUE(conversion_allowed(edsk, false).failure().message.starts_with("track "));
  EXPECT_TRUE(conversion_allowed(edsk, true));

  request = convert_request({.out = "out.dsk", .lossy = true});
  ASSERT_TRUE(command_convert(image.disk(), "in.edsk", edsk, *request, file).ok());
  // The odd tracks are listed only in the form, not in the disk, so the plain output equals the
  // fixture byte for byte.
  EXPECT_EQ(file, image.bytes());
}

// Every form a name can say reads back as the same image.
TEST(Convert, TheNewFileReadsBackAsTheImage) {
  FixtureImage image = random_filled_image(5);
  for (const char* out : {"o.img", "o.sad", "o.edsk", "o.dsk.gz", "o.mgt.zip", "o.zip"}) {
    Result<ConvertRequest> request = convert_request({.out = out});
    ASSERT_TRUE(request) << out;
    std::vector<std::uint8_t> file;
    // A default ImageForm lists no odd tracks, so the conversion needs no lossy.
    ASSERT_TRUE(command_convert(image.disk(), "in.dsk", ImageForm{}, *request, file).ok()) << out;
    ImageReader reader;
    ASSERT_TRUE(reader.open_bytes(file, out, std::nullopt)) << out;
    Bytes back(kImageSize);
    ASSERT_TRUE(reader.read_whole(std::span<std::uint8_t, kImageSize>(back.data(), kImageSize))) << out;
    EXPECT_EQ(back, image.bytes()) << out;
  }
  // The name asks for one layout and the form word for another, which is refused rather than one
  // overriding the other.
  EXPECT_FALSE(convert_request({.out = "o.dsk", .form = "img"}));
}

}  // namespace
