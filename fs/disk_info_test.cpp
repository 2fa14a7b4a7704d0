// The disk as a whole and what the directory says of each file.
#include "fs/disk_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "fs/allocation.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"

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
      {0, "", false, FileSystem::kSamdosOrMasterDos, "(none)", 4},
      {0, "\xFF", false, FileSystem::kSamdosOrMasterDos, "(none)", 4},
      {0, "*         ", false, FileSystem::kMasterDos, "(none)", 4},
      {2, "*GAMES", false, FileSystem::kMasterDos, "(none)", 6},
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

// A directory makes a disk of 4 directory tracks and no label MasterDos's only where the
// directory lists it: a slot after the end of the directory holds nothing the disk shows, nor
// anything unpack keeps, so a disk called MasterDos's for it would not pack back.
TEST(DiskInfo, OnlyADirectoryTheListingShowsMakesTheDiskMasterDos) {
  for (bool after_the_end : {false, true}) {
    FixtureImage image;
    add_directory_entry(image, after_the_end ? 3 : 0, "games", 1, 0);
    DiskInfo info = disk_info(image.disk());
    EXPECT_EQ(info.system, after_the_end ? FileSystem::kSamdosOrMasterDos : FileSystem::kMasterDos)
        << after_the_end;
    EXPECT_EQ(info.serial.has_value(), !after_the_end);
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

// Bytes 245 to 249 in each form, as the date they give ("" for none).
TEST(FileInfo, DatesInEachFormAndOnlyWhenEveryFieldIsInRange) {
  struct Case {
    std::array<std::uint8_t, 5> bytes;
    const char* date;
  };
  const Case cases[] = {
      // MasterDos: the year % 100, read as 1980 to 2079.
      {{0x04, 0x0A, 0x19, 0x00, 0x30}, "2025-10-04 00:48"},
      {{31, 12, 99, 23, 59}, "1999-12-31 23:59"},
      {{1, 1, 80, 0, 0}, "1980-01-01 00:00"},
      {{1, 1, 79, 0, 0}, "2079-01-01 00:00"},
      {{1, 1, 0, 0, 0}, "2000-01-01 00:00"},
      // BDOS plain: the year - 1900.
      {{4, 10, 125, 0, 48}, "2025-10-04 00:48"},
      {{31, 12, 255, 23, 59}, "2155-12-31 23:59"},
      // BDOS packed: month in 246 after bit 7, hour and minute across 248 and 249, seconds / 2.
      {{4, 0x80 | 10 << 3, 125, 0x00, 6 << 5 | 15}, "2025-10-04 00:48:30"},
      {{31, 0x80 | 12 << 3 | 7, 99, 23 << 3 | 3, 7 << 5 | 29}, "1999-12-31 23:59:58"},
      {{1, 0x80 | 1 << 3, 25, 0, 0}, "2025-01-01 00:00:00"},
      // The calendar: leap years by the Gregorian rule, months of 30 days.
      {{29, 2, 24, 0, 0}, "2024-02-29 00:00"},
      {{29, 2, 100, 0, 0}, "2000-02-29 00:00"},
      {{29, 2, 25, 0, 0}, ""},
      {{29, 2, 200, 0, 0}, ""},  // 2100
      {{31, 2, 25, 0, 0}, ""},
      {{30, 4, 25, 0, 0}, "2025-04-30 00:00"},
      {{31, 4, 25, 0, 0}, ""},
      // No date, or a field out of range: none.
      {{255, 1, 90, 0, 0}, ""},
      {{0, 1, 90, 0, 0}, ""},
      {{32, 1, 90, 0, 0}, ""},
      {{1, 0, 90, 0, 0}, ""},
      {{1, 13, 90, 0, 0}, ""},
      {{1, 1, 90, 24, 0}, ""},
      {{1, 1, 90, 0, 60}, ""},
      {{1, 0x80, 25, 0, 0}, ""},              // packed month 0
      {{1, 0x80 | 13 << 3, 25, 0, 0}, ""},    // packed month 13
      {{1, 0x80 | 1 << 3, 25, 24 << 3, 0}, ""},      // packed hour 24
      {{1, 0x80 | 1 << 3, 25, 4, 7 << 5}, ""},       // packed minute 60
      {{1, 0x80 | 1 << 3, 25, 0, 30}, ""},           // packed second 60
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.add_entry(0, 19, "F", 1, 10);
    std::ranges::copy(c.bytes, &image.slot(0)[kEntryDate]);
    std::optional<FileDate> got = file_info(image.disk(), 0, 0).date;
    std::string text;
    if (got) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", got->year, got->month,
                    got->day, got->hour, got->minute);
      text = buffer;
      if (got->second) {
        std::snprintf(buffer, sizeof buffer, ":%02d", *got->second);
        text += buffer;
      }
    }
    EXPECT_EQ(text, c.date) << testing::PrintToString(c.bytes);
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
