// Storing a host file: the used map, the free slot, the fit test, allocation and refusals.
#include "fs/allocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "tests/support/fixture_image.h"

namespace {

std::vector<int> set_positions(const SectorMap& map) {
  std::vector<int> positions;
  for (int position = 0; position < kMapPositions; ++position)
    if (map_test(map, position)) positions.push_back(position);
  return positions;
}

std::vector<int> range(int first, int last) {
  std::vector<int> positions;
  for (int position = first; position <= last; ++position) positions.push_back(position);
  return positions;
}

TEST(UsedSectorMap, JoinsEveryDirectorySlotAndReservesTheLongDirectory) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"4 tracks", 0, {5, 700, 1559}},
      {"SAMDOS", 255, {5, 700, 1559}},
      {"5 tracks: track 4 sectors 2 to 10", 1, [] {
         std::vector<int> p = range(1, 9);
         p.insert(p.end(), {700, 1559});
         return p;
       }()},
      {"6 tracks", 2, [] {
         std::vector<int> p = range(1, 19);
         p.insert(p.end(), {700, 1559});
         return p;
       }()},
      {"80 tracks: all of side 0 but track 4 sector 1", 200, [] {
         std::vector<int> p = range(1, 759);
         p.push_back(1559);
         return p;
       }()},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.set_kind(c.kind);
    map_set(entry_map(image.slot(0)), 5);     // slot 0 also holds the kind byte
    map_set(entry_map(image.slot(3)), 700);   // erased: its sectors are still held
    image.slot(3)[kEntryName] = 'X';
    map_set(entry_map(image.slot(79)), 1559);  // the last SAMDOS slot, in use
    image.slot(79)[kEntryStatus] = 19;
    // Track 4 sector 1 holds data; whatever lies where a map would be is not a map.
    std::ranges::fill(sector_bytes(image.disk(), 4, 1), std::uint8_t{0xFF});
    SectorMap used = used_sector_map(image.disk());
    EXPECT_EQ(set_positions(used), c.expected) << c.name;
    EXPECT_EQ(free_sector_count(used), kMapPositions - static_cast<int>(c.expected.size()))
        << c.name;
  }
}

TEST(FirstFreeSlot, TakesErasedSlotsAndPassesOverTrackFourSectorOne) {
  FixtureImage image;
  image.add_entry(0, 19, "A", 1, 1).add_entry(1, 0, "ERASED", 1, 1);
  EXPECT_EQ(first_free_slot(image.disk()), 1);

  FixtureImage full;
  for (int i = 0; i < 80; ++i) full.add_entry(i, 19, "F", 1, 1);
  EXPECT_EQ(first_free_slot(full.disk()), std::nullopt);
  full.set_kind(255);  // the status of slot 0 does not depend on the kind byte
  EXPECT_EQ(first_free_slot(full.disk()), std::nullopt);
  full.set_kind(2);    // six tracks: 80 and 81 lie in track 4 sector 1, which is data
  EXPECT_EQ(first_free_slot(full.disk()), 82);
  for (int i = 82; i < 120; ++i) full.add_entry(i, 64, "G", 1, 1);
  EXPECT_EQ(first_free_slot(full.disk()), std::nullopt);
}

TEST(FileFits, UpTo510BytesASectorLessTheHeader) {
  const struct {
    std::uint64_t length;
    int free_sectors;
    bool fits;
  } cases[] = {
      {0, 0, false},  // not even an empty file fits without a sector
      {0, 1, true},
      {501, 1, true},
      {502, 1, false},
      {1521, 3, true},
      {1522, 3, false},
      {1560ull * 510 - 9, 1560, true},
      {1560ull * 510 - 8, 1560, false},
      {5ull << 30, 1560, false},
      {std::numeric_limits<std::uint64_t>::max(), 1560, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file_fits(c.length, c.free_sectors), c.fits) << c.length << " " << c.free_sectors;
}

TEST(AllocateSectors, TakesFreePositionsInMapOrderAndStopsAtTheEnd) {
  SectorMap used{};
  map_set(used, 1);
  map_set(used, 3);
  SectorList expected = {{4, 1}, {4, 3}, {4, 5}};
  EXPECT_EQ(allocate_sectors(used, 3), expected);

  used.fill(0xFF);
  used[94] = 0x7F;  // only position 759 clear: track 79 sector 10
  expected = {{79, 10}};
  EXPECT_EQ(allocate_sectors(used, 1), expected);
  EXPECT_EQ(allocate_sectors(used, 2), std::nullopt);  // the walk ends at the last position
  used[95] = 0xFE;  // position 760 clear too: track 128 sector 1
  expected = {{79, 10}, {128, 1}};
  EXPECT_EQ(allocate_sectors(used, 2), expected);
}

}  // namespace
