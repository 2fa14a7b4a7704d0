// The other computer's files: their fields, their layout and their data, on images built in
// the test.
#include "fs/foreign_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fs/file_data.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"

namespace {

// Checks the fields, layout and contents of foreign files by writing them to a fresh image in each
// test and reading them back through file_info, data_layout and read_file_contents. A table of
// cases drives the first test; the others each aim at one edge, such as a broken link, a looping
// chain or the ends of the map. Entries and sectors are edited in place after the file is added,
// because adding it is what fills in the entry, map and links that the edits then spoil. The last
// test drops fixtures for random bytes and checks only the size of what comes back.
struct ForeignCase {
  const char* what;
  std::uint8_t type;
  ForeignFileFields fields;
  std::size_t data_size;  // the bytes stored, which the real length must give back
  std::optional<std::int32_t> start;
  std::optional<std::int32_t> execute;
  std::optional<std::uint16_t> autorun;
  bool header;
  bool chained;
};

// The length in the fields is what the entry stores, while data_size is what must be read. They
// differ where a stored 0 stands for a default, and for types 8 and 12, whose 77 and 5 must lose
// to the 3 and 2 sectors in the map.
const ForeignCase kCases[] = {
    {"BASIC with an autorun line", 1, {.length = 700, .start = 23755, .execute = 10}, 700,
     23755, std::nullopt, 10, true, true},
    {"BASIC without one (byte 219 is 255)", 1, {.length = 12, .start = 23755, .execute = 0xFF00},
     12, 23755, std::nullopt, std::nullopt, true, true},
    {"number array", 2, {.length = 30, .start = 0x5CCB, .array_name = 1}, 30, 0x5CCB,
     std::nullopt, std::nullopt, true, true},
    {"string array", 3, {.length = 1003, .start = 100, .array_name = 0x42}, 1003, 100,
     std::nullopt, std::nullopt, true, true},
    {"CODE of 23456 bytes with an execute address", 4,
     {.length = 23456, .start = 32768, .execute = 40000}, 23456, 32768, 40000, std::nullopt, true,
     true},
    {"CODE without one (byte 219 is 0)", 4, {.length = 501, .start = 16384, .execute = 0x00FF},
     501, 16384, std::nullopt, std::nullopt, true, true},
    {"48K snapshot of length 0 is 49152", 5, {.length = 0}, 49152, std::nullopt, std::nullopt,
     std::nullopt, false, true},
    {"48K snapshot with a length", 5, {.length = 1000}, 1000, std::nullopt, std::nullopt,
     std::nullopt, false, true},
    {"microdrive image of length 0 is 510 a sector", 6, {.length = 0}, 3 * 510, std::nullopt,
     std::nullopt, std::nullopt, false, true},
    {"microdrive image with a length", 6, {.length = 2000}, 2000, std::nullopt, std::nullopt,
     std::nullopt, false, true},
    {"SCREEN$", 7, {.length = 6912, .start = 16384}, 6912, 16384, std::nullopt, std::nullopt,
     true, true},
    {"SPECIAL: whole sectors", 8, {.length = 77}, 3 * 512, std::nullopt, std::nullopt,
     std::nullopt, false, false},
    {"128K snapshot of length 0 is 131073", 9, {.length = 0}, 131073, std::nullopt, std::nullopt,
     std::nullopt, false, true},
    {"OPENTYPE over 65536 bytes (byte 210)", 10, {.length = 70000}, 70000, std::nullopt,
     std::nullopt, std::nullopt, false, true},
    {"EXECUTE of length 0 is 510", 11, {.length = 0}, 510, kExecuteFileStart, std::nullopt,
     std::nullopt, false, true},
    {"EXECUTE with a length", 11, {.length = 511, .start = 1}, 511, kExecuteFileStart,
     std::nullopt, std::nullopt, false, true},
    {"third-party directory: whole sectors", 12, {.length = 5}, 2 * 512, std::nullopt,
     std::nullopt, std::nullopt, false, false},
    {"CREATE", 13, {.length = 1234}, 1234, std::nullopt, std::nullopt, std::nullopt, false, true},
};

// Native fields that a reader of types 1 to 13 must not take: a length, addresses and a date.
void set_native_fields(DirectoryEntry entry) {
  entry[kEntryStartPage] = 1;
  write_le16(entry, kEntryStartOffset, 32768);
  // Zero pages and a remainder of 9 make a native length of 9, the size that the read_file_data
  // check in the first test expects.
  entry[kEntryLengthPages] = 0;
  write_le16(entry, kEntryLengthRemainder, 9);
  entry[kEntryExecutePage] = 2;
  write_le16(entry, kEntryExecuteOffset, 36921);
  // The date is filled in so that its absence from file_info's answer shows the type being
  // respected, not an empty field.
  const std::uint8_t date[] = {24, 12, 99, 18, 30};
  std::ranges::copy(date, entry.begin() + kEntryDate);
}

TEST(ForeignFiles, EachTypeGivesItsOwnFieldsLayoutAndBytes) {
  for (const ForeignCase& c : kCases) {
    SCOPED_TRACE(c.what);
    FixtureImage image;
    Bytes data = pattern_bytes(c.data_size, c.type);
    // Scattered sectors, so that whole-sector files show that they are read in map order.
    SectorList sectors = FixtureImage::data_sectors(300, 20);
    std::reverse(sectors.begin(), sectors.end());
    add_foreign_file(image, 3, c.type, "FOREIGN", data, sectors, c.fields);
    DirectoryEntry entry = image.slot(3);
    set_native_fields(entry);
    // Both flags share the status byte with the type, which is its low 6 bits, so the type checks
    // below also show that the flags are masked off.
    entry[kEntryStatus] |= kStatusHidden | kStatusProtected;

    FileInfo info = file_info(image.disk(), 3, 3);
    EXPECT_EQ(info.type, c.type);
    EXPECT_TRUE(info.hidden && info.is_protected);
    EXPECT_EQ(info.length, c.data_size);
    EXPECT_EQ(info.start, c.start);
    EXPECT_EQ(info.execute.address, c.execute);
    EXPECT_EQ(info.execute.autorun_line, c.autorun);
    EXPECT_FALSE(info.date.has_value());
    EXPECT_EQ(info.sectors, entry_sector_count(entry));

    DataLayout layout = data_layout(entry);
    EXPECT_EQ(layout.length, c.data_size);
    EXPECT_EQ(layout.has_header, c.header);
    EXPECT_EQ(layout.chained, c.chained);
    EXPECT_EQ(layout_sector_count(layout), static_cast<std::uint64_t>(entry_sector_count(entry)));

    std::optional<std::vector<std::uint8_t>> got = read_file_contents(image.disk(), entry);
    ASSERT_TRUE(got.has_value());
    if (c.chained) {
      EXPECT_EQ(*got, data);
    } else {
      // The sectors were given last to first, so map order is the reverse order.
      Bytes expected;
      // For 1536 bytes i takes the values 2, 1 and 0. Testing before the decrement ends the loop
      // at 0, so the body never sees the unsigned index wrap round.
      for (std::size_t i = c.data_size / kSectorSize; i-- > 0;)
        expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(i * kSectorSize),
                        data.begin() + static_cast<std::ptrdiff_t>((i + 1) * kSectorSize));
      EXPECT_EQ(*got, expected);
    }
    // The menu's L keeps its own rule: the native length of 9 bytes after the header.
    std::optional<std::vector<std::uint8_t>> menu = read_file_data(image.disk(), entry);
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->size(), 9u);
  }
}

TEST(ForeignFiles, NativeTypesKeepTheirOwnRules) {
  // 0 and 14 lie just outside the foreign range of 1 to 13, one on each side, and 0x80 | 19 sets a
  // bit above the six that hold the type.
  for (std::uint8_t status : {0, 14, 16, 19, 20, 40, 0x80 | 19}) {
    FixtureImage image;
    // 1200 bytes fill 501 in the first sector, 510 in the second and 189 in the third, hence the 3
    // sectors expected below.
    Bytes data = pattern_bytes(1200, status);
    image.add_file(0, "NATIVE", data, FixtureImage::data_sectors(3), status);
    DirectoryEntry entry = image.slot(0);
    entry[kForeignLengthHigh] = 7;  // bytes 210 to 219 mean nothing to a native file
    // Taken as foreign fields, these bytes would give a length of 7 * 65536 + 3 = 458755 and a
    // start of 5, far from the 1200 and 32768 expected.
    write_le16(entry, kForeignLength, 3);
    write_le16(entry, kForeignStart, 5);
    DataLayout layout = data_layout(entry);
    EXPECT_EQ(layout.length, 1200u);
    EXPECT_TRUE(layout.has_header && layout.chained);
    EXPECT_EQ(layout_sector_count(layout), 3u);
    EXPECT_EQ(file_info(image.disk(), 0, 0).length, 1200u);
    EXPECT_EQ(file_info(image.disk(), 0, 0).start, 32768);
    EXPECT_EQ(read_file_contents(image.disk(), entry), data);
  }
}

TEST(ForeignFiles, DamagedChainIsRefusedWhereTheLengthNeedsTheLink) {
  struct Case {
    std::uint8_t type;
    std::uint32_t length;
    bool damaged;
  };
  // The first sector holds 501 bytes after a header, 510 without one.
  const Case cases[] = {{4, 501, false}, {4, 502, true},  {10, 510, false}, {10, 511, true},
                        {5, 0, true},    {11, 0, false},  {13, 511, true},  {1, 502, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " length " << c.length);
    FixtureImage image;
    // The 600 bytes stored take two sectors with or without a header, while the length field alone
    // decides how far the reader goes.
    add_foreign_file(image, 0, c.type, "CHAIN", pattern_bytes(600, 1),
                     FixtureImage::data_sectors(2), {.length = c.length});
    std::span<std::uint8_t> first = sector_bytes(image.disk(), 4, 1);
    // Side 0 ends at track 79 and side 1 starts at track 128, so 100 falls in the gap between
    // them.
    first[kLinkTrack] = 100;  // names no track
    first[kLinkSector] = 1;
    std::optional<std::vector<std::uint8_t>> got =
        read_file_contents(image.disk(), image.slot(0));
    EXPECT_EQ(!got.has_value(), c.damaged);
  }
}

TEST(ForeignFiles, FirstSectorOutsideTheImageIsRefusedExceptForWholeSectorFiles) {
  for (std::uint8_t type = kFirstForeignType; type <= kLastForeignType; ++type) {
    FixtureImage image;
    // 512 bytes fill exactly one whole sector, so for types 8 and 12 the map has one bit set and
    // the read must return the data unchanged, whatever the length field says.
    Bytes data = pattern_bytes(512, type);
    add_foreign_file(image, 0, type, "FIRST", data, FixtureImage::data_sectors(2),
                     {.length = 10});
    DirectoryEntry entry = image.slot(0);
    // Sectors are numbered from 1, so sector 0 names none. A chain cannot start from it, but the
    // whole-sector reader does not look at these two bytes.
    entry[kEntryFirstTrack] = 4;
    entry[kEntryFirstSector] = 0;
    bool whole = type == kForeignSpecial || type == kForeignDirectory;
    std::optional<std::vector<std::uint8_t>> got = read_file_contents(image.disk(), entry);
    EXPECT_EQ(got.has_value(), whole) << int{type};
    if (whole) {
      EXPECT_EQ(got, data) << int{type};  // its map is the only witness
    }
  }
}

TEST(ForeignFiles, ChainThatLoopsIsDamagedAtTheLargestLength) {
  FixtureImage image;
  // This is 16777215, the most the three length bytes can hold. It would take 32897 sectors of 510
  // bytes, far more than the map's 1560, so the read can end only by noticing the loop.
  add_foreign_file(image, 0, kForeignCreate, "LOOP", pattern_bytes(100, 2),
                   FixtureImage::data_sectors(1), {.length = 255 * 65536 + 65535});
  std::span<std::uint8_t> first = sector_bytes(image.disk(), 4, 1);
  first[kLinkTrack] = 4;  // the sector links to itself
  first[kLinkSector] = 1;
  EXPECT_FALSE(read_file_contents(image.disk(), image.slot(0)).has_value());
  // The chain reader hands back what it read before the fault, so the test can show that the
  // looping sector was taken once and not again.
  ChainData read = read_file_chain(image.disk(), image.slot(0));
  ASSERT_TRUE(read.fault.has_value());
  EXPECT_EQ(read.fault->kind, ChainFault::Kind::kLoop);
  EXPECT_EQ(read.data, Bytes(first.begin(), first.begin() + 510));  // no header: from byte 0
}

TEST(ForeignFiles, WholeSectorFileReadsEveryMapPositionUpToTheLast) {
  FixtureImage image;
  // The first and last positions of the map: track 4 sector 1 and track 207 sector 10.
  SectorList sectors = {{207, 10}, {4, 1}};
  Bytes data = pattern_bytes(1024, 9);
  add_foreign_file(image, 0, kForeignSpecial, "EDGES", data, sectors, {});
  // Track 207 received the first 512 bytes and track 4 the second, but track 4 comes first in the
  // map, so the halves swap when read.
  Bytes expected(data.begin() + 512, data.end());
  expected.insert(expected.end(), data.begin(), data.begin() + 512);
  EXPECT_EQ(read_file_contents(image.disk(), image.slot(0)), expected);
  EXPECT_EQ(file_info(image.disk(), 0, 0).length, 1024u);
}

TEST(ForeignFiles, MicrodriveDefaultCountsTheMapNotTheSectorCount) {
  FixtureImage image;
  Bytes data = pattern_bytes(2 * 510, 4);
  add_foreign_file(image, 0, kForeignMicrodrive, "MDRV", data, FixtureImage::data_sectors(2), {});
  DirectoryEntry entry = image.slot(0);
  // Trusting this count would give 40 * 510 = 20400 bytes instead of the 1020 that the map's two
  // sectors hold.
  set_entry_sector_count(entry, 40);  // wrong, as on some real disks
  EXPECT_EQ(file_info(image.disk(), 0, 0).length, 1020u);
  EXPECT_EQ(read_file_contents(image.disk(), entry), data);
}

TEST(ForeignFiles, DiskOfAllThirteenTypesListsAndReadsEveryFile) {
  FixtureImage image;
  std::vector<ForeignFixtureFile> files = add_foreign_files(image);
  std::vector<FileInfo> listed = list_files(image.disk(), false);
  // A mismatch must stop the test here, because the loop uses one index for both lists.
  ASSERT_EQ(listed.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(listed[i].type, files[i].type);
    EXPECT_EQ(listed[i].length, files[i].data.size());
    EXPECT_EQ(listed[i].sectors, files[i].sectors);
    EXPECT_EQ(listed[i].start, files[i].start);
    EXPECT_EQ(listed[i].execute.address, files[i].execute);
    EXPECT_EQ(listed[i].execute.autorun_line, files[i].autorun);
    EXPECT_EQ(read_file_contents(image.disk(), image.slot(listed[i].index)), files[i].data);
  }
}

// On images of random bytes every entry reads either as damaged or as exactly the length its
// layout gives, and within the image (the sanitizer build checks every access).
TEST(ForeignFiles, RandomEntriesReadWhollyOrNotAtAll) {
  // The fixed seed repeats the same images on every run, so a failure can be reproduced.
  std::mt19937 random(18);
  for (int round = 0; round < 40; ++round) {
    FixtureImage image;
    std::span<std::uint8_t> all = image_bytes(image.disk());
    for (std::size_t i = 0; i < kImageSize; i += 4) {
      std::uint32_t word = random();
      for (std::size_t b = 0; b < 4; ++b) all[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    for (int index = 0; index < 80; ++index) {
      DirectoryEntry entry = image.slot(index);
      // Gives types 1 to 21, which covers all thirteen foreign types and some native ones, with no
      // flag bits set.
      entry[kEntryStatus] = static_cast<std::uint8_t>(1 + random() % 21);
      if (random() % 2 != 0) entry[kForeignLengthHigh] = 0;  // lengths a disk can hold
      if (random() % 3 == 0) {  // often a first sector that names one
        entry[kEntryFirstTrack] = static_cast<std::uint8_t>(4 + random() % 76);
        entry[kEntryFirstSector] = static_cast<std::uint8_t>(1 + random() % 10);
      }
      std::optional<std::vector<std::uint8_t>> got = read_file_contents(image.disk(), entry);
      DataLayout layout = data_layout(entry);
      if (got && entry_type(entry) == kTypeDirectory) {
        EXPECT_TRUE(got->empty()) << "slot " << index;  // a directory owns no sectors
      } else if (got) {
        EXPECT_EQ(got->size(), layout.length) << "slot " << index;
      }
      // Even a random map names only real sectors, and there are no links to break, so these types
      // must read successfully every time.
      if (!layout.chained) {
        EXPECT_TRUE(got.has_value()) << "slot " << index;
      }
    }
  }
}

}  // namespace
