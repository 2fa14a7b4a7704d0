// The disk as a whole and what the directory says of each file.
#include "fs/disk_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fs/allocation.h"
#include "fs/file_info.h"
#include "tests/fixture_image.h"

namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
}

TEST(DiskInfo, SystemLabelAndDirectoryTracks) {
  struct Case {
    std::uint8_t kind;
    const char* label;  // bytes 210 on
    bool bdos;
    FileSystem system;
    const char* shown;
    int tracks;
  };
  const Case cases[] = {
      {255, "", false, FileSystem::kSamdos, "(none)", 4},
      {0, "", false, FileSystem::kSamdos, "(none)", 4},
      {0, "\xFF", false, FileSystem::kSamdos, "(none)", 4},
      {0, "WORK", false, FileSystem::kMasterDos, "WORK", 4},
      {3, "", false, FileSystem::kMasterDos, "(none)", 7},
      {3, "GAMES DISK", false, FileSystem::kMasterDos, "GAMES DISK", 7},
      {200, "X", false, FileSystem::kMasterDos, "X", 80},
      {'S', "BDOS LABEL", true, FileSystem::kBdos, "BDOS LABEL", 4},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.set_kind(c.kind).set_disk_name(c.label);
    DiskImage& disk = image.disk();
    if (c.bdos) {
      std::memcpy(&disk.bytes[kEntryBdosMark], "BDOS", 4);
      std::memcpy(&disk.bytes[kEntryBdosLabelMore], "  MORE", 5);  // byte 255 is the kind
      disk.recognise_bdos = true;
    }
    DiskInfo info = disk_info(disk);
    EXPECT_EQ(info.system, c.system) << c.label;
    EXPECT_EQ(text(info.label), c.bdos ? std::string("BDOS LABEL  MORS") : c.shown) << c.label;
    EXPECT_EQ(info.directory_tracks, c.tracks) << c.label;
    EXPECT_EQ(info.serial.has_value(), c.system == FileSystem::kMasterDos);
    EXPECT_EQ(info.free_slots, c.tracks * 20 - (c.tracks > 4 ? 2 : 0));
    EXPECT_EQ(info.free_sectors, 1560 - (c.tracks > 4 ? (c.tracks - 4) * 10 - 1 : 0));
  }
}

TEST(DiskInfo, BootMarkIgnoresCase) {
  FixtureImage image;
  EXPECT_FALSE(is_bootable(image.disk()));
  std::span<std::uint8_t> sector = sector_bytes(image.disk(), 4, 1);
  std::memcpy(&sector[256], "boot", 4);
  EXPECT_TRUE(is_bootable(image.disk()));
  sector[259] = 'X';
  EXPECT_FALSE(is_bootable(image.disk()));
}

TEST(FileInfo, DatesOnlyWhenEveryFieldIsInRange) {
  struct Case {
    std::uint8_t day, month, year, hour, minute;
    bool valid;
  };
  const Case cases[] = {{31, 12, 99, 23, 59, true}, {1, 1, 0, 0, 0, true},
                        {255, 1, 90, 0, 0, false},  {0, 1, 90, 0, 0, false},
                        {1, 13, 90, 0, 0, false},   {1, 1, 90, 24, 0, false},
                        {1, 1, 90, 0, 60, false}};
  for (const Case& c : cases) {
    FixtureImage image;
    image.add_entry(0, 19, "F", 1, 10);
    std::uint8_t* date = &image.slot(0)[kEntryDate];
    date[0] = c.day, date[1] = c.month, date[2] = c.year, date[3] = c.hour, date[4] = c.minute;
    std::optional<FileDate> got = file_info(image.disk(), 0, 0).date;
    ASSERT_EQ(got.has_value(), c.valid) << int(c.day) << "/" << int(c.month);
    if (got) {
      EXPECT_EQ(got->year, 1900 + c.year);
    }
  }
}

TEST(FileInfo, ListingStopsAtTheEndMarkAndNumbersSlotsPastTheDataSector) {
  FixtureImage image;
  image.set_kind(1);  // 5 tracks: slots 80 and 81 are data
  image.add_entry(0, 19, "ONE", 1, 10);
  image.add_entry(1, 0, "GONE", 1, 10);  // erased
  for (int i = 2; i < 80; ++i) image.add_entry(i, 0, "X", 0, 0);  // erased
  image.add_entry(82, 0x80 | 16, "HIDDEN", 1, 10);
  image.add_entry(90, 19, "AFTER", 1, 10);  // after the end mark in slot 83
  std::vector<FileInfo> files = list_files(image.disk(), false);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].slot, 80);
  EXPECT_EQ(files[1].index, 82);
  EXPECT_TRUE(files[1].hidden);
  EXPECT_EQ(type_name(files[1].type), "BASIC");
  EXPECT_EQ(list_files(image.disk(), true).size(), 81u);
  EXPECT_EQ(find_files(image.disk(), "AFTER").size(), 1u);  // found anywhere, as L finds
  EXPECT_EQ(find_files(image.disk(), "gone", true).size(), 1u);
  EXPECT_EQ(find_files(image.disk(), "gone").size(), 0u);
}

TEST(FileInfo, TypeNames) {
  EXPECT_EQ(type_name(19), "CODE");
  EXPECT_EQ(type_name(20), "SCREEN$");
  EXPECT_EQ(type_name(4), "ZX CODE");
  EXPECT_EQ(type_name(40), "TYPE 40");
  EXPECT_EQ(type_name(14), "TYPE 14");
}

}  // namespace

TEST(ListedFreeSectors, CountsAsTheListingDoesOnShortAndLongDirectories) {
  for (int kind : {0, 1, 6, 35, int{kSamdosKind}}) {
    FixtureImage image;
    image.set_kind(static_cast<std::uint8_t>(kind));
    image.store("A", pattern_bytes(3000, 1));
    image.store("B", pattern_bytes(30, 2));
    EXPECT_EQ(listed_free_sectors(image.disk()), free_sector_count(used_sector_map(image.disk())))
        << int(kind);
  }
}

namespace {

// Used and free space together are the room files have, on any directory length: the used
// sectors are those the maps hold, an erased file's map included, as the store counts them.
TEST(DiskInfo, UsedAndFreeSectorsMakeTheRoomFilesHave) {
  for (int kind : {0, 1, 6, 35, int{kSamdosKind}}) {
    FixtureImage image;
    image.set_kind(static_cast<std::uint8_t>(kind));
    DiskInfo empty = disk_info(image.disk());
    EXPECT_EQ(empty.used_sectors, 0) << kind;
    image.store("A", pattern_bytes(3000, 1));  // 6 sectors
    int erased = image.store("B", pattern_bytes(30, 2));
    image.store("C", {});
    image.erase(erased);  // its map cleared: its sector is free again
    DiskInfo info = disk_info(image.disk());
    EXPECT_EQ(info.used_sectors, 7) << kind;
    EXPECT_EQ(info.used_sectors + info.free_sectors, empty.free_sectors) << kind;
  }
}

}  // namespace
