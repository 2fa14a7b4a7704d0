// Map positions and sector numbers against the sectors they stand for, the map walked in
// order, and the sectors a length takes along a chain.
#include "fs/geometry.h"

#include <gtest/gtest.h>

TEST(MapWalk, VisitsEveryDataSectorInOrder) {
  MapWalk walk;
  const struct {
    int position;
    TrackNumber track;
    SectorNumber sector;
  } stops[] = {{0, 4, 1}, {9, 4, 10}, {10, 5, 1}, {759, 79, 10}, {760, 128, 1}, {1559, 207, 10}};
  int position = 0;
  for (const auto& stop : stops) {
    while (position < stop.position) {
      map_walk(walk);
      ++position;
    }
    EXPECT_EQ(walk_position(walk), stop.position);
    EXPECT_EQ(walk.track, stop.track) << stop.position;
    EXPECT_EQ(walk.sector, stop.sector) << stop.position;
  }
}

// Each pair is the other's inverse over every sector it covers, and map order runs side 0's
// data tracks before side 1.
TEST(Geometry, PositionsAndNumbersAreInversesOverTheWholeDisk) {
  MapWalk walk;
  for (int position = 0; position < kMapPositions; ++position, map_walk(walk)) {
    auto [track, sector] = map_position_sector(position);
    EXPECT_EQ(track, walk.track) << position;
    EXPECT_EQ(sector, walk.sector) << position;
    EXPECT_EQ(map_position(track, sector), position);
  }
  for (int number = 0; number < kImageSectors; ++number) {
    auto [track, sector] = numbered_sector(number);
    ASSERT_TRUE(is_sector(track, sector)) << number;
    EXPECT_EQ(sector_number(track, sector), number);
  }
  const std::pair<TrackNumber, SectorNumber> no_position[] = {{0, 1}, {3, 10}, {4, 0}, {4, 11},
                                                              {80, 1}, {127, 1}, {208, 1}};
  for (auto [track, sector] : no_position)
    EXPECT_FALSE(map_position(track, sector)) << track << " " << sector;
}

TEST(FileSectorCount, FirstSectorHolds501BytesAndEachOther510) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 1}, {501, 1}, {502, 2}, {1011, 2}, {1012, 3}, {5ull << 30, 10526881}};
  for (auto [length, sectors] : cases) EXPECT_EQ(file_sector_count(length), sectors) << length;
}

TEST(ChainSectorCount, CountsTheFirstOffsetAndAlwaysTheFirstSector) {
  const struct {
    std::uint64_t length;
    std::size_t first_offset;
    std::uint64_t sectors;
  } cases[] = {{0, 9, 1}, {501, 9, 1}, {502, 9, 2}, {0, 0, 1}, {510, 0, 1}, {511, 0, 2},
               {1020, 0, 2}, {1021, 0, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(chain_sector_count(c.length, c.first_offset), c.sectors)
        << c.length << " from " << c.first_offset;
}
