// map's core: the text map, coloured or not, and the SVG picture printed or given to a sink.
#include "commands/map.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"

namespace {

// Runs command_map on one damaged image and checks where its output goes: with no sink the map or
// picture is printed in the report, with a sink the picture becomes one file and nothing is
// printed. This sink takes folders but fails each file, to show how a failed write is reported.
class RefusingSink : public FileSink {
 public:
  Status folder(std::span<const std::string>) override { return {}; }
  Status file(std::span<const std::string>, std::span<const std::uint8_t>) override {
    return fail("cannot write 'm.svg': Permission denied");
  }
};

TEST(Map, TextOrPictureWhereverTheFrontEndSays) {
  FixtureImage image = mapped_damage_image();
  Report plain = command_map(image.disk(), "m.dsk", {});
  Report coloured = command_map(image.disk(), "m.dsk", {.colour = true});
  EXPECT_TRUE(plain.ok());
  EXPECT_EQ(plain.printed().find('\x1b'), std::string::npos);
  EXPECT_NE(coloured.printed().find("\x1b["), std::string::npos);
  EXPECT_NE(plain.printed().find("ALPHA"), std::string::npos) << plain.printed();

  Report printed = command_map(image.disk(), "m.dsk", {.svg = true});
  EXPECT_NE(printed.printed().find("<svg"), std::string::npos);
  KeptFiles sink;
  Report written = command_map(image.disk(), "m.dsk", {.svg = true}, &sink);
  EXPECT_EQ(written.printed(), "");
  ASSERT_EQ(sink.kept.size(), 1u);
  // Both routes must give the same picture byte for byte, so a change to one that misses the other
  // fails here.
  EXPECT_EQ(std::string(sink.kept[0].bytes.begin(), sink.kept[0].bytes.end()), printed.printed());

  RefusingSink refusing;
  Report refused = command_map(image.disk(), "m.dsk", {.svg = true}, &refusing);
  EXPECT_EQ(refused.outcome(), Outcome::kFailed);
  ASSERT_EQ(refused.notices().size(), 1u);
  // The sink's own message comes through unchanged, with the image's name put before it.
  EXPECT_EQ(notice_text(refused.notices()[0]), "m.dsk: cannot write 'm.svg': Permission denied");
}

}  // namespace
