// The disk of every kind of entry, built in code.
#include "tests/support/listing_fixture.h"

#include <algorithm>
#include <iterator>

#include "fs/layout.h"

namespace {

// Builds the disk in memory, slot by slot. Only slot 0 is stored whole, with data, map and chain;
// the others are bare entries whose counts and lengths have no sectors written for them. The two
// helpers then write execute and date fields straight into an entry that is already filled.
void set_execute(DirectoryEntry entry, std::uint8_t page, std::uint16_t offset) {
  entry[kEntryExecutePage] = page;
  write_le16(entry, kEntryExecuteOffset, offset);
}

void set_date(DirectoryEntry entry, std::uint8_t day, std::uint8_t month, std::uint8_t year,
              std::uint8_t hour, std::uint8_t minute) {
  std::uint8_t bytes[] = {day, month, year, hour, minute};
  std::copy(std::begin(bytes), std::end(bytes), entry.begin() + kEntryDate);
}

}  // namespace

FixtureImage entry_kinds_image() {
  FixtureImage image;
  image.set_disk_name("WORK\x01");
  image.add_file(0, "LOADER", pattern_bytes(1000, 1), FixtureImage::data_sectors(2));
  set_execute(image.slot(0), 2, 36921);
  set_date(image.slot(0), 5, 1, 124, 9, 7);
  image.add_entry(1, kStatusHidden | kStatusProtected | kTypeBasic, "AUTO", 1, 300);
  set_execute(image.slot(1), 0, 10);
  set_date(image.slot(1), 255, 1, 124, 9, 7);  // no date
  image.add_entry(2, kTypeNumberArray, "NUMS", 1, 50);
  set_execute(image.slot(2), kNoExecutePage, 0);
  image.add_entry(3, kTypeStringArray, "WORDS", 1, 60);
  set_date(image.slot(3), 31, 12, 99, 23, 59);
  image.add_entry(4, kTypeScreen, "PICTURE", 49, 24617);
  set_date(image.slot(4), 1, 13, 124, 0, 0);  // month out of range: no date
  image.add_entry(5, kTypeDirectory, "SUB", 1, 0);
  image.add_entry(6, kStatusProtected | 40, "ODD", 1, 5);
  set_execute(image.slot(6), kNoExecutePage, 0);
  // Status 0 marks the slot erased while its name, count and length stay readable.
  image.add_entry(7, 0, "OLD", 3, 1200);
  set_execute(image.slot(7), kNoExecutePage, 0);
  // The length is given as 0 and set by hand below: 255 pages of 16384 bytes plus 65535 make
  // 4243455 bytes, which with the 9-byte header fill 8321 sectors of 510 data bytes.
  image.add_entry(8, kTypeCode, "BIG", 8321, 0);
  image.slot(8)[kEntryLengthPages] = 255;  // the longest length an entry can state
  write_le16(image.slot(8), kEntryLengthRemainder, 65535);
  image.slot(8)[kEntryStartPage] = 31;
  write_le16(image.slot(8), kEntryStartOffset, 49151);
  // The name holds the escape sequence that clears a terminal's screen, then a backslash.
  image.add_entry(9, kStatusHidden | 14, "\x1b[2J\\ok", 1, 7);
  set_execute(image.slot(9), kNoExecutePage, 0);
  return image;
}
