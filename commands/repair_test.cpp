// repair's core: its lines, its outcome, and its mends kept even when findings are left.
#include "commands/repair.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

TEST(Repair, MendsWhatItCanAndKeepsItWhenFindingsAreLeft) {
  FixtureImage image;
  SectorList sectors = FixtureImage::data_sectors(4);
  image.add_file(0, "MAPPED", pattern_bytes(600, 1), {sectors[0], sectors[1]});
  image.set_map_bit(0, sectors[1], false);  // its map misses a sector of its chain: mendable
  image.add_file(1, "BROKEN", pattern_bytes(600, 2), {sectors[2], sectors[3]});
  image.set_link(sectors[2], {4, 200});  // a link off the disk: left alone
  image.disk().unsaved = false;
  Report report = command_repair(image.disk(), "d.dsk");
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_TRUE(report.changes_kept());
  EXPECT_TRUE(report.notices().empty());
  EXPECT_TRUE(image.disk().unsaved);
  std::string printed = report.printed();
  EXPECT_TRUE(printed.starts_with("d.dsk: MAPPED: mended: ")) << printed;
  EXPECT_NE(printed.find("\nd.dsk: BROKEN: left alone: error: "), std::string::npos) << printed;
  EXPECT_EQ(printed.find("nothing to mend"), std::string::npos) << printed;
  // A second pass mends nothing more, and still fails for what is left.
  image.disk().unsaved = false;
  Report again = command_repair(image.disk(), "d.dsk");
  EXPECT_EQ(again.outcome(), Outcome::kFailed);
  EXPECT_FALSE(image.disk().unsaved);
  EXPECT_TRUE(again.printed().ends_with("d.dsk: nothing to mend\n")) << again.printed();
}

// Nothing to mend says so, and leaves whether the image was changed before as it was.
TEST(Repair, ACleanImageHasNothingToMend) {
  for (bool unsaved : {false, true}) {
    FixtureImage image;
    image.store("A", pattern_bytes(1000, 1));
    image.disk().unsaved = unsaved;
    Report report = command_repair(image.disk(), "d\x01.dsk");
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.printed(), "d\\x01.dsk: nothing to mend\n");
    EXPECT_EQ(image.disk().unsaved, unsaved);
  }
}

}  // namespace
