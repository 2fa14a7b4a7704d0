// Directory size, slot order, sector maps and entry fields.
#include "fs/directory.h"

#include <gtest/gtest.h>

#include "tests/fixture_image.h"

namespace {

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
  image.set_kind(76);
  std::uint8_t* base = image.disk().bytes.get();
  const std::pair<int, std::size_t> cases[] = {
      {0, 0}, {1, 256}, {2, 512}, {19, 4864}, {20, 10240}, {1599, 79 * 10240 + 4608 + 256}};
  for (auto [index, position] : cases)
    EXPECT_EQ(static_cast<std::size_t>(image.slot(index).data() - base), position) << index;
}

TEST(DirectorySlots, TrackFourSectorOneIsDataOnlyOnLongDirectories) {
  FixtureImage image;
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 80));  // 4 tracks: slot 80 does not exist
  image.set_kind(2);
  EXPECT_TRUE(is_data_sector_slot(image.disk(), 80));
  EXPECT_TRUE(is_data_sector_slot(image.disk(), 81));
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 79));
  EXPECT_FALSE(is_data_sector_slot(image.disk(), 82));
}

TEST(SectorMap, PositionIsBitOfByte) {
  SectorMap map{};
  map_set(map, 0);
  map_set(map, 9);
  map_set(map, 1559);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 2);
  EXPECT_EQ(map[194], 0x80);
  EXPECT_TRUE(map_test(map, 9));
  EXPECT_FALSE(map_test(map, 8));
}

TEST(EntryFields, AddressesAndLength) {
  FixtureImage image;
  image.add_file(0, "F", Bytes(700, 1), FixtureImage::data_sectors(2));
  DirectoryEntry entry = image.slot(0);
  EXPECT_EQ(entry_length(entry), 700u);
  EXPECT_EQ(entry_sector_count(entry), 2);
  EXPECT_EQ(entry_start_address(entry), 32768);
  EXPECT_FALSE(entry_execute(entry).address);
  entry[kEntrySectorCountHigh] = 1;
  EXPECT_EQ(entry_sector_count(entry), 258);  // high byte first
  entry[kEntryStartPage] = 0xE3;              // only the low 5 bits count
  EXPECT_EQ(entry_start_address(entry), 3 * 16384 + 32768 - 16384);
}

TEST(EntryFields, ExecuteAddressOrAutorunLine) {
  struct Case {
    std::uint8_t status;
    std::uint8_t page;
    std::uint16_t offset;
    std::optional<std::int32_t> address;
    std::optional<std::uint16_t> autorun_line;
  };
  const Case cases[] = {
      {19, 255, 0xFFFF, std::nullopt, std::nullopt},  // none
      {19, 2, 36921, 36921, std::nullopt},
      {19, 0, 32768, 0, std::nullopt},
      {19, 30, 49151, 507903, std::nullopt},
      {19, 0xE2, 36921, 36921, std::nullopt},  // only the low 5 bits of a page count
      {19, 0, 100, -32668, std::nullopt},      // a damaged offset lies below zero
      {0xC0 | 16, 1, 10, std::nullopt, 10},    // BASIC, hidden and protected: its autorun line
      {16, 255, 10, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.add_entry(0, c.status, "F", 1, 1);
    DirectoryEntry entry = image.slot(0);
    entry[kEntryExecutePage] = c.page;
    write_le16(entry, kEntryExecuteOffset, c.offset);
    ExecuteField field = entry_execute(entry);
    EXPECT_EQ(field.address, c.address) << int(c.page) << " " << c.offset;
    EXPECT_EQ(field.autorun_line, c.autorun_line) << int(c.page) << " " << c.offset;
  }
}

}  // namespace
