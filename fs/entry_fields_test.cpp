// Entry and header fields: what the decoders read, and the encoders giving it back.
#include "fs/entry_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

#include "tests/support/fixture_image.h"

namespace {

// The expected numbers come from the bytes the fixture lays down for a 700-byte file in two
// sectors; changing single bytes of the slot afterwards shows which bits each decoder uses.
TEST(EntryFields, AddressesAndLength) {
  FixtureImage image;
  image.add_file(0, "F", Bytes(700, 1), FixtureImage::data_sectors(2));
  DirectoryEntry entry = image.slot(0);
  EXPECT_EQ(entry_length(entry), 700u);
  EXPECT_EQ(entry_sector_count(entry), 2);
  EXPECT_EQ(entry_start_address(entry), 32768);
  EXPECT_FALSE(entry_execute(entry).address);
  // The low byte still holds 2 from the fixture, so the count becomes 1 x 256 + 2 = 258.
  entry[kEntrySectorCountHigh] = 1;
  EXPECT_EQ(entry_sector_count(entry), 258);  // high byte first
  // 0xE3 & 31 is 3 and the offset is still 32768, so the address is 49152 + 32768 - 16384 = 65536.
  entry[kEntryStartPage] = 0xE3;              // only the low 5 bits count
  EXPECT_EQ(entry_start_address(entry), 3 * 16384 + 32768 - 16384);
}

// Each case gives both halves of the ExecuteField, so it also proves that the half that does not
// apply stays empty.
TEST(EntryFields, ExecuteAddressOrAutorunLine) {
  struct Case {
    std::uint8_t status;
    std::uint8_t page;
    std::uint16_t offset;
    std::optional<std::int32_t> address;
    std::optional<std::uint16_t> autorun_line;
  };
  // Page 30 with offset 49151 gives 491520 + 49151 - 32768 = 507903. Page 0 with offset 32768
  // gives address 0, which is an address and not the same as none. Page 255 has to be tested as a
  // whole byte before masking, since 255 & 31 is 31, a page like the others; it means none for a
  // BASIC program too, whatever the offset says.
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
    // The raw bytes are written instead of calling set_entry_execute, which takes an address and
    // so has no way to ask for a page with high bits set or an offset below 32768.
    entry[kEntryExecutePage] = c.page;
    write_le16(entry, kEntryExecuteOffset, c.offset);
    ExecuteField field = entry_execute(entry);
    // The page is cast to int because a std::uint8_t would be printed as a character.
    EXPECT_EQ(field.address, c.address) << int(c.page) << " " << c.offset;
    EXPECT_EQ(field.autorun_line, c.autorun_line) << int(c.page) << " " << c.offset;
  }
}

TEST(EntryFields, LengthAndStartAreCopiedBetweenEntryAndHeaderAsStored) {
  // Damaged bytes (a remainder of 16384 or more, a page with its high bits set) are copied as
  // they are, not read and written again, which would change them.
  EntryBytes entry_bytes{};
  DirectoryEntry entry(entry_bytes);
  entry[kEntryStatus] = kStatusHidden | kStatusProtected | kTypeCode;
  entry[kEntryLengthPages] = 3;
  // 0xF00D is 61453, so the length reads as 3 x 16384 + 61453 = 110605. Written anew from that
  // number it would be 6 pages and 12301, which is why only a byte copy gives the same header.
  write_le16(entry, kEntryLengthRemainder, 0xF00D);
  entry[kEntryStartPage] = 0xE1;
  write_le16(entry, kEntryStartOffset, 0x1234);
  HeaderBytes header{};
  copy_length_to_header(entry, header);
  copy_start_to_header(entry, header);
  // Length remainder in bytes 1 and 2, start offset in 3 and 4, pages in 7 and start page in 8.
  // Byte 0 stays 0 although the entry has a type: the copies leave the type to set_header_type.
  EXPECT_EQ(header, (HeaderBytes{0, 0x0D, 0xF0, 0x34, 0x12, 0, 0, 3, 0xE1}));

  EntryBytes back_bytes{};
  DirectoryEntry back(back_bytes);
  // The status differs from the first entry's, so the check below would notice a copy that touched
  // this byte.
  back[kEntryStatus] = kStatusProtected | kTypeBasic;
  copy_length_to_entry(header, back);
  copy_start_to_entry(header, back);
  set_entry_type(back, kTypeScreen);
  EXPECT_EQ(entry_status(back), kStatusProtected | kTypeScreen);  // the flags kept
  EXPECT_EQ(entry_length(back), entry_length(entry));
  EXPECT_EQ(entry_start_address(back), entry_start_address(entry));
  EXPECT_EQ(header_bytes(std::span<const std::uint8_t>(header)), header);
}

TEST(EntryFields, TheDisksOwnBytesOfTheFirstSlot) {
  EntryBytes first_bytes{};
  DirectoryEntry first(first_bytes);
  // Each byte holds its own offset, so a value read back tells which byte it came from.
  for (std::size_t i = 0; i < kEntrySize; ++i) first[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, kDiskAreaSize> area{};
  read_entry_disk_area(first, area);
  EXPECT_EQ(area, (std::array<std::uint8_t, kDiskAreaSize>{210, 211, 212, 213, 214, 215, 216, 217,
                                                          218, 219, 250, 251, 252, 253, 254, 255}));
  EXPECT_EQ(entry_kind(first), 255);
  // The low byte is at 252 and the high byte at 253.
  EXPECT_EQ(entry_serial(first), 253 << 8 | 252);
  EXPECT_EQ(entry_disk_name(first)[0], 210);
  EXPECT_FALSE(has_bdos_mark(first));
  // The mark must be in the slot before the copy below, which looks at the destination to decide
  // whether those four bytes belong to the disk.
  std::ranges::copy(std::string_view("BDOS"), first.begin() + kEntryBdosMark);
  EXPECT_TRUE(has_bdos_mark(first));

  // A file stored in the first slot takes every byte but the disk's, and on a BDOS disk the
  // disk keeps its mark.
  EntryBytes file{};
  // 0xAA is 170, which is no offset in the disk's area, so a byte kept there cannot pass for a
  // copied one.
  file.fill(0xAA);
  copy_entry_but_disk_area(first, file);
  auto is_mark = [](std::size_t i) { return i >= kEntryBdosMark && i < kEntryBdosMark + 4; };
  for (std::size_t i = 0; i < kEntrySize; ++i) {
    if (!is_mark(i)) {
      EXPECT_EQ(first[i], is_disk_area_byte(i) ? static_cast<std::uint8_t>(i) : 0xAA) << i;
    }
  }
  EXPECT_TRUE(has_bdos_mark(first));
  std::ranges::fill(area, 7);
  write_entry_disk_area(first, area);
  for (std::size_t i = 0; i < kEntrySize; ++i) {
    if (!is_mark(i)) {
      EXPECT_EQ(first[i], is_disk_area_byte(i) ? 7 : 0xAA) << i;
    }
  }
  // Any other disk's first slot takes those bytes of the file as well.
  std::ranges::fill(first.subspan(kEntryBdosMark, 4), 0);
  copy_entry_but_disk_area(first, file);
  for (std::size_t i = kEntryBdosMark; i < kEntryBdosMark + 4; ++i) EXPECT_EQ(first[i], 0xAA) << i;
}

TEST(EntryFields, TheOtherComputersLength) {
  struct Case {
    std::uint32_t length;
    std::uint8_t high;
    std::uint16_t low;
  };
  // The lengths sit on both sides of the carry into byte 210: 65535 still fits in the low 16 bits,
  // 65536 is 1 and 0, and 131073 is 2 x 65536 + 1. 0xFFFFFF is the most the three bytes hold.
  const Case cases[] = {{0, 0, 0}, {65535, 0, 65535}, {65536, 1, 0}, {131073, 2, 1}, {0xFFFFFF, 255, 65535}};
  for (const Case& c : cases) {
    EntryBytes bytes{};
    DirectoryEntry entry(bytes);
    set_foreign_stored_length(entry, c.length);
    EXPECT_EQ(entry[kForeignLengthHigh], c.high) << c.length;
    EXPECT_EQ(foreign_length_low(entry), c.low) << c.length;
    EXPECT_EQ(foreign_stored_length(entry), c.length) << c.length;
  }
  HeaderBytes header{};
  set_foreign_header_length_low(header, 0xBEEF);
  EXPECT_EQ(header[1], 0xEF);  // entry bytes 212 and 213 are header bytes 1 and 2
  EXPECT_EQ(header[2], 0xBE);
  EXPECT_EQ(foreign_header_length_low(header), 0xBEEF);
}

TEST(KeptFile, EncodersGiveWhatTheDecodersRead) {
  // 49151 and 49152 straddle a page: the first is page 1 offset 49151, the second page 2 offset
  // 32768. The highest address, 524287, is page 30 offset 49151.
  for (std::uint32_t address : {16384u, 32768u, 36921u, 49151u, 49152u, 524287u}) {
    EntryBytes bytes{};
    DirectoryEntry entry(bytes);
    set_entry_start(entry, address);
    EXPECT_EQ(entry_start_address(entry), static_cast<std::int32_t>(address));
    // Reading the address back is not enough, since several pairs give the same one: 32768 is page
    // 1 offset 32768 but also page 2 offset 16384. The range of the offset pins down the one form
    // to be stored.
    EXPECT_GE(read_le16(entry, kEntryStartOffset), 32768);
    EXPECT_LE(read_le16(entry, kEntryStartOffset), 49151);
    HeaderBytes header{};
    set_header_start(header, address);
    EXPECT_EQ(header_start_address(header), static_cast<std::int32_t>(address));
    EXPECT_EQ(header[kHeaderStartPage], entry[kEntryStartPage]);
  }
  for (std::uint32_t address : {0u, 16383u, 36921u, 524287u}) {
    EntryBytes bytes{};
    // The type comes first, because entry_execute reads the same bytes as a line number in a BASIC
    // program's entry.
    bytes[kEntryStatus] = kTypeCode;
    DirectoryEntry entry(bytes);
    set_entry_execute(entry, address);
    EXPECT_EQ(entry_execute(entry).address, static_cast<std::int32_t>(address));
    // 524287 is stored as page 31, the same low 5 bits as 255, so its high bits must stay clear or
    // it would read as none.
    EXPECT_NE(entry[kEntryExecutePage], kNoExecutePage);
    set_entry_execute(entry, std::nullopt);
    EXPECT_FALSE(entry_execute(entry).address);
  }
  EntryBytes bytes{};
  bytes[kEntryStatus] = kTypeBasic;
  DirectoryEntry basic(bytes);
  set_entry_autorun(basic, 0);
  EXPECT_EQ(entry_execute(basic).autorun_line, 0);
  set_entry_autorun(basic, std::nullopt);
  EXPECT_FALSE(entry_execute(basic).autorun_line);
  // 795591 is 48 pages and 9159 bytes; a length's page count is not cut to 5 bits as an address's
  // page is, or 48 would become 16.
  for (std::uint32_t length : {0u, 16383u, 16384u, 795591u}) {
    set_entry_length(basic, length);
    EXPECT_EQ(entry_length(basic), length);
    HeaderBytes header{};
    set_header_length(header, length);
    EXPECT_EQ(header_length(header), length);
  }
  // Dates go in MasterDos form (year % 100) and read back, over every year it can hold.
  for (FileDate written : {FileDate{.year = 1980, .month = 1, .day = 1, .hour = 0, .minute = 0},
                           FileDate{.year = 1999, .month = 12, .day = 31, .hour = 23, .minute = 59},
                           FileDate{.year = 2000, .month = 2, .day = 29, .hour = 12, .minute = 0},
                           FileDate{.year = 2079, .month = 12, .day = 31, .hour = 23, .minute = 59}}) {
    ASSERT_TRUE(is_writable_date(written));
    set_entry_date(basic, written);
    // 2000 is stored as 0 and 2079 as 79, and year bytes below 80 read as 100 years later; 1980
    // and 1999 keep 80 and 99.
    EXPECT_EQ(basic[kEntryDate + 2], written.year % 100);
    std::optional<FileDate> date = entry_date(basic);
    ASSERT_TRUE(date);
    EXPECT_EQ(std::tie(date->year, date->month, date->day, date->hour, date->minute),
              std::tie(written.year, written.month, written.day, written.hour, written.minute));
    EXPECT_FALSE(date->second);
  }
  set_entry_date(basic, FileDate{.year = 2025, .month = 10, .day = 4, .hour = 0, .minute = 48});
  EXPECT_TRUE(std::equal(basic.begin() + kEntryDate, basic.begin() + kEntryDate + 5,
                         std::array<std::uint8_t, 5>{4, 10, 25, 0, 48}.begin()));
  // Only the day byte changes, to 255; the month, year, hour and minute of the date before are
  // still there, so the day alone must make the entry dateless.
  set_entry_date(basic, std::nullopt);
  EXPECT_FALSE(entry_date(basic));
  // Years the form would read back as others, and seconds it has no room for, are not written.
  EXPECT_FALSE(is_writable_date({.year = 1979, .month = 1, .day = 1, .hour = 0, .minute = 0}));
  // 2080 would be stored as 80 and read back as 1980, just as 1979 would come back as 2079.
  EXPECT_FALSE(is_writable_date({.year = 2080, .month = 1, .day = 1, .hour = 0, .minute = 0}));
  EXPECT_FALSE(
      is_writable_date({.year = 2025, .month = 1, .day = 1, .hour = 0, .minute = 0, .second = 0}));
  EXPECT_FALSE(is_writable_date({.year = 2025, .month = 2, .day = 29, .hour = 0, .minute = 0}));
}

TEST(EntryDates, OnlyDaysOfTheCalendarAreDates) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  // 2096 is a valid date though too late to be written, and 2100 is no leap year. Month 257 would
  // pass as month 1 if it were narrowed to a byte before the check. 2155 is the last year, 1900 +
  // 255.
  const Case cases[] = {
      {2000, 2, 29, true},  {2096, 2, 29, true},  {2100, 2, 29, false}, {2025, 2, 29, false},
      {2025, 4, 30, true},  {2025, 4, 31, false}, {2025, 12, 31, true}, {2025, 1, 32, false},
      {2025, 0, 1, false},  {2025, 13, 1, false}, {2025, 1, 0, false},  {2025, 1, 300, false},
      {2025, 257, 1, false}, {1980, 1, 1, true},  {2155, 12, 31, true}, {1979, 12, 31, false},
      {2156, 1, 1, false},
  };
  for (const Case& c : cases) {
    // The hour and minute are in range and no second is given, so the calendar day alone decides
    // the result.
    FileDate date{.year = c.year, .month = c.month, .day = c.day, .hour = 0, .minute = 0};
    EXPECT_EQ(is_valid_date(date), c.valid) << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
