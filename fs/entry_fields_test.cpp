// Entry and header fields: what the decoders read, and the encoders giving it back.
#include "fs/entry_fields.h"

#include <gtest/gtest.h>

#include "tests/fixture_image.h"

namespace {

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

TEST(KeptFile, EncodersGiveWhatTheDecodersRead) {
  for (std::uint32_t address : {16384u, 32768u, 36921u, 49151u, 49152u, 524287u}) {
    EntryBytes bytes{};
    DirectoryEntry entry(bytes);
    set_entry_start(entry, address);
    EXPECT_EQ(entry_start_address(entry), static_cast<std::int32_t>(address));
    EXPECT_GE(read_le16(entry, kEntryStartOffset), 32768);
    EXPECT_LE(read_le16(entry, kEntryStartOffset), 49151);
    HeaderBytes header{};
    set_header_start(header, address);
    EXPECT_EQ(header_start_address(header), static_cast<std::int32_t>(address));
    EXPECT_EQ(header[kHeaderStartPage], entry[kEntryStartPage]);
  }
  for (std::uint32_t address : {0u, 16383u, 36921u, 524287u}) {
    EntryBytes bytes{};
    bytes[kEntryStatus] = kTypeCode;
    DirectoryEntry entry(bytes);
    set_entry_execute(entry, address);
    EXPECT_EQ(entry_execute(entry).address, static_cast<std::int32_t>(address));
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
  for (std::uint32_t length : {0u, 16383u, 16384u, 795591u}) {
    set_entry_length(basic, length);
    EXPECT_EQ(entry_length(basic), length);
    HeaderBytes header{};
    set_header_length(header, length);
    EXPECT_EQ(header_length(header), length);
  }
  set_entry_date(basic, FileDate{.year = 2155, .month = 12, .day = 31, .hour = 23, .minute = 59});
  std::optional<FileDate> date = entry_date(basic);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->year, 2155);
  EXPECT_EQ(date->day, 31);
  set_entry_date(basic, std::nullopt);
  EXPECT_FALSE(entry_date(basic));
}

}  // namespace
