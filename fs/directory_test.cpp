// Directory size, slot order and sector maps.
#include "fs/directory.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixture_image.h"

namespace {

// The count is 4 plus the kind byte, capped at 80: 76 reaches the cap exactly and 77 is the first
// value cut back. 255 is tested before the sum, so it gives 4 rather than 80.
TEST(DirectoryTracks, FollowTheKindByteAndStopAtTheDisk) {
  const std::pair<int, int> cases[] = {{255, 4}, {0, 4}, {1, 5}, {2, 6},
                                       {76, 80}, {77, 80}, {200, 80}, {254, 80}};
  for (auto [kind, tracks] : cases) {
    FixtureImage image;
    image.set_kind(static_cast<std::uint8_t>(kind));
    EXPECT_EQ(directory_tracks(image.disk()), tracks) << kind;
    EXPECT_EQ(directory_kind(image.disk()),
              kind == 255 ? DirectoryKind::kSamdos : DirectoryKind::kMasterDos);
    EXPECT_EQ(slot_count(image.disk()), tracks * 20);
  }
}

TEST(DirectorySlots, RunTrackSectorThenHalfSector) {
  FixtureImage image;
  // Kind 76 gives 80 tracks of 20 slots, which makes 1599 the last index.
  image.set_kind(76);
  std::uint8_t* base = image.disk().bytes.get();
  // Slot 19 ends side 0 of track 0, and slot 20 jumps to 10240 because side 1 lies between. Slot
  // 1599 is track 79, tenth sector (9 * 512 = 4608), second half (256).
  const std::pair<int, std::size_t> cases[] = {
      {0, 0}, {1, 256}, {2, 512}, {19, 4864}, {20, 10240}, {1599, 79 * 10240 + 4608 + 256}};
  for (auto [index, position] : cases)
    EXPECT_EQ(static_cast<std::size_t>(image.slot(index).data() - base), position) << index;
}

TEST(DirectorySlots, TrackFourSectorOneIsDataOnlyOnLongDirectories) {
  FixtureImage image;
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 80));  // 4 tracks: slot 80 does not exist
  image.set_kind(2);
  // Two slots share a sector, so 80 / 2 and 81 / 2 both give 40, which is track 4 times 10
  // sectors.
  EXPECT_TRUE(is_data_sector_slot(image.disk(), 80));
  EXPECT_TRUE(is_data_sector_slot(image.disk(), 81));
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 79));
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 82));
}

TEST(DirectorySlots, AConstImageIsWalkedAndAddressedAsAChangeableOne) {
  for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{3}, kSamdosKind}) {
    FixtureImage image;
    image.set_kind(kind);
    const DiskImage& read_only = image.disk();
    std::vector<std::pair<int, const std::uint8_t*>> changeable, const_walk;
    each_directory_slot(image.disk(), [&](DirectoryEntry entry, int index) {
      changeable.emplace_back(index, entry.data());
      return true;
    });
    each_directory_slot(read_only, [&](EntryView entry, int index) {
      const_walk.emplace_back(index, entry.data());
      EXPECT_EQ(directory_slot(read_only, index).data(), entry.data()) << index;
      return index < 100;  // a walk stops where its visit says
    });
    // std::equal reads as many elements from the second list as the first holds, so the first must
    // not be longer.
    ASSERT_LE(const_walk.size(), changeable.size());
    EXPECT_TRUE(std::equal(const_walk.begin(), const_walk.end(), changeable.begin())) << int{kind};
    // Index 100 is recorded before its visit returns false. With 4 tracks the walk ends at 79
    // instead.
    EXPECT_EQ(const_walk.back().first, std::min(100, slot_count(read_only) - 1)) << int{kind};
  }
}

TEST(SectorMap, PositionIsBitOfByte) {
  SectorMap map{};
  map_set(map, 0);
  map_set(map, 9);
  // 1559 is 194 * 8 + 7, the top bit of byte 194.
  map_set(map, 1559);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 2);
  EXPECT_EQ(map[194], 0x80);
  EXPECT_TRUE(map_test(map, 9));
  // Position 8 shares byte 1 with position 9, so a test of the whole byte would fail here.
  EXPECT_FALSE(map_test(map, 8));
}

}  // namespace
