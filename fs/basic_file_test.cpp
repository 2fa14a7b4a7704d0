// A program stored as a file: the shape, entry and header bytes of a freshly saved program.
#include "fs/basic_file.h"

#include <gtest/gtest.h>

#include "fs/file_data.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_invariants.h"

namespace {

// One program is stored twice, without and with an autorun line, and checked byte by byte. A file
// already in slot 0 sends the program to slot 1, where the entry does get its copy of the header.
TEST(BasicFile, AProgramIsStoredInTheShapeTheComputerSaves) {
  Bytes program = basic_program({{10, BasicBody().keyword("CLS").bytes()}});
  for (std::optional<std::uint16_t> autorun : {std::optional<std::uint16_t>(), std::optional<std::uint16_t>(12345)}) {
    FixtureImage image;
    image.set_disk_name("LABEL");
    image.store("FIRST", pattern_bytes(100, 1));  // slot 0, whose bytes 210 on are the label
    ASSERT_TRUE(store_basic_program(image.disk(), *padded_name("PROG"), program, {autorun, false}));
    DirectoryEntry entry = image.slot(1);
    Bytes data = *read_file_data(image.disk(), entry);
    ASSERT_EQ(data.size(), program.size() + 92 + 512);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), data.begin()));
    // These offsets are the edges of the 92 bytes of variables: 0 is the first fill byte, 46 the
    // first byte of the table and 91 its last.
    EXPECT_EQ(data[program.size()], 0xFF);
    EXPECT_EQ(data[program.size() + 46], 0x19);
    EXPECT_EQ(data[program.size() + 91], 0x00);
    EXPECT_EQ(data.back(), 0);
    // 7 program bytes: NVARS 7, NUMEND 99, SAVARS 611, bit 15 set.
    Bytes expected_entry = {0x20, 0x00, 0x07, 0x80, 0x00, 0x63, 0x80, 0x00, 0x63, 0x82,
                            0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xD5, 0x9C};
    // Each end is a page byte, then an offset with its low byte first and bit 15 set: 611 is
    // 0x0263, which gives 00 63 82.
    EXPECT_EQ(Bytes(entry.begin() + 220, entry.begin() + 239), expected_entry);
    EXPECT_EQ(entry[kEntryStatus], kTypeBasic);
    Bytes header(sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector]).begin(),
                 sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector]).begin() + 9);
    // The length here is 611 again, as 63 02, but without the bit 15 that the ends in the entry
    // carry.
    EXPECT_EQ(header, (Bytes{0x10, 0x63, 0x02, 0xD5, 0x9C, 0xFF, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(entry[210], 0);
    EXPECT_EQ(Bytes(entry.begin() + 211, entry.begin() + 220), header);
    // 12345 is 0x3039, stored low byte first after a zero byte. Without an autorun line all three
    // bytes are 0xFF.
    EXPECT_EQ(Bytes(entry.begin() + 242, entry.begin() + 245),
              autorun ? (Bytes{0x00, 0x39, 0x30}) : (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(entry_execute(entry).autorun_line, autorun);
    std::optional<BasicLengths> lengths = basic_lengths(entry);
    ASSERT_TRUE(lengths);
    EXPECT_EQ(lengths->program, 7u);
    // 604 is the 92 bytes of variables and the gap of 512.
    EXPECT_EQ(lengths->variables, 604u);
    // The label in the first slot is the disk's, not overwritten by a file stored there.
    EXPECT_EQ(Bytes(image.slot(0).begin() + 210, image.slot(0).begin() + 215),
              (Bytes{'L', 'A', 'B', 'E', 'L'}));
    EXPECT_EQ(invariant_faults(image.disk()), std::vector<std::string>{});
  }
}

// The image holds no file yet, so the program takes slot 0, the case in which store_basic_program
// leaves out the header copy.
TEST(BasicFile, AProgramInTheFirstSlotLeavesTheDisksLabel) {
  FixtureImage image;
  image.set_disk_name("GAMES");
  Bytes label(image.slot(0).begin() + 210, image.slot(0).begin() + 220);
  ASSERT_TRUE(store_basic_program(image.disk(), *padded_name("P"), basic_program({}), {}));
  EXPECT_EQ(Bytes(image.slot(0).begin() + 210, image.slot(0).begin() + 220), label);
  EXPECT_EQ(entry_type(image.slot(0)), kTypeBasic);
}

}  // namespace

namespace {

// The part offsets in page form past 16 KB: the page byte counts, the rest keeps bit 15.
TEST(BasicFile, AProgramLongerThanAPageKeepsItsPartsInPageForm) {
  std::vector<std::pair<std::uint16_t, Bytes>> lines;
  // Each line has 200 characters of text, so 100 lines come to more than 20000 bytes, past the
  // first 16384.
  for (std::uint16_t number = 1; number <= 100; ++number)
    lines.emplace_back(number, BasicBody().keyword("REM").text(std::string(200, 'x')).bytes());
  Bytes program = basic_program(lines);
  // The checks on the page byte below mean something only if the program really passes 16384
  // bytes, so the test stops here if it does not.
  ASSERT_GT(program.size(), 16384u);
  FixtureImage image;
  ASSERT_TRUE(store_basic_program(image.disk(), *padded_name("LONG"), program, {}));
  DirectoryEntry entry = image.slot(0);
  BasicParts parts = basic_parts(entry);
  EXPECT_EQ(parts.program_end, program.size());
  EXPECT_EQ(parts.numbers_end, program.size() + 92);
  EXPECT_EQ(parts.gap_end, program.size() + 604);
  // The page byte is the number of whole 16384-byte pages in the program's end, here one.
  EXPECT_EQ(entry[kEntryBasicProgramEnd], 1);
  EXPECT_EQ(entry[kEntryBasicProgramEnd + 2] & 0x80, 0x80);
  EXPECT_EQ(entry_length(entry), program.size() + 604);
  EXPECT_EQ(*read_file_data(image.disk(), entry), basic_file_data(program));
}

}  // namespace
