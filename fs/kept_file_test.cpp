// Kept files: storing a file back with every byte it keeps.
#include "fs/kept_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fixture_image.h"

namespace {

// Builds a file whose kept bytes each follow from `mark` and their offset, wrapping past 255, so a
// byte lost or put elsewhere shows up. With mark 3, byte 210 holds 213 and byte 253 holds 0.
KeptFile marked_file(const std::string& name, std::uint8_t mark, std::size_t length) {
  KeptFile file;
  // A native type, so the refusal of types 1 to 13 in the first slot does not apply.
  file.entry[kEntryStatus] = kTypeScreen | kStatusHidden;
  for (std::size_t i = 0; i < kEntryNameSize; ++i)
    file.entry[kEntryName + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  for (std::size_t offset = kEntryKeptStart; offset < kEntrySize; ++offset)
    file.entry[offset] = static_cast<std::uint8_t>(mark + offset);
  // Comes after the loop, which fills the bytes the length fields lie in and would overwrite them.
  set_entry_length(DirectoryEntry(file.entry), static_cast<std::uint32_t>(length));
  file.header.fill(mark);
  file.data = pattern_bytes(length, mark);
  return file;
}

TEST(KeptFile, StoredAsTheStoreAllocatesWithEveryKeptByte) {
  FixtureImage image;
  image.set_kind(2).set_disk_name("LABEL");
  // Copied before anything is stored, because the first file goes into this very slot.
  const Bytes disk_bytes(image.slot(0).begin() + kEntryKeptStart, image.slot(0).end());
  // 600 bytes take two sectors, 501 after the header and 99 in the next; the 10 bytes of the
  // second file fit in one.
  KeptFile first = marked_file("ONE", 3, 600);
  KeptFile second = marked_file("TWO", 7, 10);
  ASSERT_TRUE(store_kept_file(image.disk(), first).ok());
  ASSERT_TRUE(store_kept_file(image.disk(), second).ok());
  EXPECT_TRUE(image.disk().unsaved);

  // The first file takes track 4 sector 1, then the sector after the directory's own.
  DirectoryEntry one = image.slot(0);
  EXPECT_EQ(one[kEntryFirstTrack], 4);
  EXPECT_EQ(one[kEntryFirstSector], 1);
  // Kind 2 makes the directory six tracks, 0 to 5, so the next free sector after track 4 sector 1
  // is track 6 sector 1, and the second file starts at sector 2.
  EXPECT_EQ(sector_bytes(image.disk(), 4, 1)[kLinkTrack], 6);
  DirectoryEntry two = image.slot(1);
  EXPECT_EQ(two[kEntryFirstTrack], 6);
  EXPECT_EQ(two[kEntryFirstSector], 2);

  // The first slot keeps the disk's label and system area but for byte 254, which says where
  // a native file lies; the rest is the file's.
  for (std::size_t offset = kEntryKeptStart; offset < kEntrySize; ++offset) {
    std::uint8_t disk_byte = disk_bytes[offset - kEntryKeptStart];
    bool disks = is_disk_area_byte(offset) && offset != kEntryParentDirectory;
    EXPECT_EQ(one[offset], disks ? disk_byte : first.entry[offset]) << offset;
    EXPECT_EQ(two[offset], second.entry[offset]) << offset;
  }
  // The kind byte, 255 of the first slot, has to survive the store, or the directory would change
  // its size.
  EXPECT_EQ(directory_tracks(image.disk()), 6);
  for (int slot : {0, 1}) {
    std::optional<KeptFile> back = read_kept_file(image.disk(), slot);
    ASSERT_TRUE(back);
    const KeptFile& stored = slot == 0 ? first : second;
    EXPECT_EQ(back->header, stored.header);
    EXPECT_EQ(back->data, stored.data);
    EXPECT_EQ(back->entry[kEntryStatus], stored.entry[kEntryStatus]);
    EXPECT_EQ(back->entry[kEntryFirstTrack], 0);  // positions are not kept
    EXPECT_EQ(entry_sector_count(DirectoryEntry(back->entry)), 0);
  }
}

TEST(KeptFile, AFullDiskOrDirectoryIsLeftAsItWas) {
  FixtureImage full_directory;
  // Takes every slot, so that even a 1-byte file finds no entry.
  for (int index = 0; index < slot_count(full_directory.disk()); ++index)
    full_directory.add_entry(index, kTypeCode, "F" + std::to_string(index), 0, 0);
  FixtureImage full_disk;
  full_disk.add_entry(0, kTypeCode, "BIG", 0, 0);
  // Set map bits alone make sectors count as used; no chain has to be written for them.
  std::ranges::fill(entry_map(full_disk.slot(0)), std::uint8_t{0xFF});
  entry_map(full_disk.slot(0))[0] = 0xFE;  // one sector free: room for 501 bytes
  struct Case {
    const FixtureImage* image;
    std::size_t length;
    std::optional<StoreFault> fault;  // none: stored
  };
  // The lengths lie on both sides of the limit: 510 data bytes less the 9 of the header leave 501,
  // and one more needs a second sector.
  for (const Case& c : {Case{&full_directory, 1, StoreFault::kDirectoryFull},
                        Case{&full_disk, 502, StoreFault::kDiskFull},
                        Case{&full_disk, 501, std::nullopt}}) {
    // Works on a copy, which leaves the case's image as it was to compare with.
    FixtureImage kept(c.image->bytes());
    Status stored = store_kept_file(kept.disk(), marked_file("NEW", 1, c.length));
    EXPECT_EQ(stored.ok() ? std::nullopt : std::optional(stored.failure().reason_as<StoreFault>()),
              c.fault);
    if (c.fault) {
      EXPECT_EQ(kept.bytes(), c.image->bytes());
    }
  }
}

TEST(KeptFile, AFirstSectorOutsideTheImageCannotBeRead) {
  FixtureImage image;
  image.add_file(0, "A", Bytes(10, 1), FixtureImage::data_sectors(1));
  // Track 80 is just past the last track of the first side, 79. With no `fault` passed, the broken
  // chain gives no file at all.
  image.slot(0)[kEntryFirstTrack] = 80;
  EXPECT_FALSE(read_kept_file(image.disk(), 0));
}

}  // namespace
