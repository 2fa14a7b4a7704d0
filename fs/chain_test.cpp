// Following a chain: bounded on any links.
#include "fs/chain.h"

#include <gtest/gtest.h>

#include "tests/fixture_image.h"

TEST(WalkChain, EndsOnARingThroughEverySectorAndOnLinksOffTheDisk) {
  FixtureImage image;
  std::vector<std::pair<TrackNumber, SectorNumber>> all;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    for (TrackNumber track : {cylinder, kSide1TrackBase + cylinder})
      for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
        all.emplace_back(track, sector);
  for (std::size_t i = 0; i < all.size(); ++i) image.set_link(all[i], all[(i + 1) % all.size()]);
  ChainWalk ring = walk_chain(image.disk(), 4, 1);
  EXPECT_EQ(ring.end, ChainWalk::End::kLoop);
  EXPECT_EQ(ring.sectors.size(), all.size());
  EXPECT_EQ(ring.stop, std::make_pair(4, 1));

  image.set_link({4, 1}, {208, 1});
  ChainWalk off = walk_chain(image.disk(), 4, 1);
  EXPECT_EQ(off.end, ChainWalk::End::kBadLink);
  EXPECT_EQ(off.sectors.size(), 1u);
  EXPECT_EQ(walk_chain(image.disk(), 4, 0).end, ChainWalk::End::kBadFirst);
  EXPECT_EQ(walk_chain(image.disk(), 80, 1).end, ChainWalk::End::kBadFirst);
}
