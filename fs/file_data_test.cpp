// The name search and the chain walk of L, on images built in the test.
#include "fs/file_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/fixture_image.h"

namespace {

// Pads with spaces and cuts at kDosNameSize, so "ab" and "ab " give the same name.
DosName dos_name(const std::string& text) {
  DosName name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kDosNameSize), name.begin());
  return name;
}

// One row of the search table: build changes an image already filled with filler names, typed is
// what is searched for, and a slot of nullopt means that nothing may match.
struct SearchCase {
  const char* name;
  std::function<void(FixtureImage&)> build;
  std::string typed;
  std::optional<int> slot;
};

TEST(FindSlotByName, Table) {
  const SearchCase cases[] = {
      {"lower case finds upper case",
       [](FixtureImage& image) { image.add_entry(0, 19, "ABC", 1, 1); }, "abc", 0},
      {"upper case finds mixed case",
       [](FixtureImage& image) { image.add_entry(3, 19, "aBc", 1, 1); }, "ABC", 3},
      {"ABC followed by more is not abc",
       [](FixtureImage& image) {
         // Each of the three differs from the padded "abc" in the fourth byte alone or from there
         // on: D, a full stop and a zero byte, where the typed name has a space.
         image.add_entry(0, 19, "ABCD", 1, 1).add_entry(1, 19, "ABC.", 1, 1);
         // The explicit length 4 keeps the zero byte in the string; without it the text would end
         // at C and the entry would match.
         image.add_entry(2, 19, std::string("ABC\0", 4), 1, 1);
       },
       "abc", std::nullopt},
      {"trailing spaces count as typed",
       [](FixtureImage& image) { image.add_entry(0, 19, "AB", 1, 1); }, "ab ", 0},
      {"a leading space is part of the name",
       [](FixtureImage& image) { image.add_entry(0, 19, "X", 1, 1); }, " x", std::nullopt},
      {"only a to z are folded: @ and ` differ, [ and { differ, 0xC0 and 0xE0 differ",
       [](FixtureImage& image) {
         // Each byte here is 0x20 below its typed partner (0x40 and 0x60, 0x5B and 0x7B, 0xC0 and
         // 0xE0), so a fold that cleared that bit in any byte would match wrongly.
         image.add_entry(0, 19, "@[\xc0", 1, 1);
       },
       "`{\xe0", std::nullopt},
      {"other bytes compare exactly",
       [](FixtureImage& image) { image.add_entry(5, 19, "a-1\xff", 1, 1); }, "A-1\xff", 5},
      {"an erased entry is found",
       [](FixtureImage& image) { image.add_entry(2, 0, "OLD", 1, 1); }, "old", 2},
      {"the earlier of two equal names wins",
       [](FixtureImage& image) {
         // The higher slot is added first and the lower one is erased, so neither the order of
         // adding nor the status can explain the answer 4.
         image.add_entry(7, 19, "TWIN", 1, 1).add_entry(4, 0, "twin", 1, 1);
       },
       "Twin", 4},
      {"slots after the end mark are searched",
       [](FixtureImage& image) { image.add_entry(79, 19, "LAST", 1, 1); }, "last", 79},
      {"track 4 sector 1 is searched on a 6-track directory",
       [](FixtureImage& image) {
         // Four directory tracks of 10 sectors with two slots each hold slots 0 to 79, so 80 and
         // 81 are the two of track 4 sector 1 and exist only on a longer directory.
         image.set_kind(2).add_entry(81, 19, "DATA", 1, 1);
       },
       "data", 81},
      {"no slot beyond the directory tracks",
       [](FixtureImage& image) {
         sector_bytes(image.disk(), 4, 1)[kEntryName] = 'Z';  // where slot 80 would be
       },
       "z", std::nullopt},
      {"a directory clamped to 80 tracks: the very last slot",
       [](FixtureImage& image) { image.set_kind(200).add_entry(1599, 19, "END", 1, 1); },
       "end", 1599},
  };
  for (const SearchCase& c : cases) {
    FixtureImage image;
    // Fill the directory with names that differ from every typed name.
    for (int i = 0; i < slot_count(image.disk()); ++i) image.add_entry(i, 0, "~", 0, 0);
    // Runs after the filling so that the case's entries replace fillers. Slots that set_kind adds
    // here were not there to be filled.
    c.build(image);
    EXPECT_EQ(find_slot_by_name(image.disk(), dos_name(c.typed)), c.slot) << c.name;
  }
}

// Typed names are padded with spaces, which do not equal the zero bytes of an unused slot.
TEST(FindSlotByName, AllZeroDirectoryMatchesNoTypedName) {
  FixtureImage image;
  EXPECT_EQ(find_slot_by_name(image.disk(), dos_name("a")), std::nullopt);
  EXPECT_EQ(find_slot_by_name(image.disk(), dos_name("")), std::nullopt);
}

// An entry of `length` bytes whose first sector is (track, sector), with no data of its own.
DirectoryEntry bare_entry(FixtureImage& image, std::uint32_t length, TrackNumber track,
                          SectorNumber sector) {
  // The first sector is set afterwards, byte by byte, so that a place no disk has, such as 100/1
  // or 4/0, goes in as given.
  image.add_entry(0, 19, "F", 1, length);
  DirectoryEntry entry = image.slot(0);
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(track);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sector);
  return entry;
}

// Takes plain ints, so a test can write links that name no sector; each must fit in a byte.
void set_link(FixtureImage& image, TrackNumber track, SectorNumber sector, int next_track,
              int next_sector) {
  std::span<std::uint8_t> bytes = sector_bytes(image.disk(), track, sector);
  bytes[kLinkTrack] = static_cast<std::uint8_t>(next_track);
  bytes[kLinkSector] = static_cast<std::uint8_t>(next_sector);
}

TEST(ReadFileData, FirstSectorOutsideTheImage) {
  // Sides are tracks 0 to 79 and 128 to 207, with sectors 1 to 10. The pairs lie in the gap
  // between the sides and at its two ends, just past the last track, and just below and above the
  // sector range.
  const std::pair<int, int> first[] = {{100, 1}, {80, 1}, {127, 5}, {208, 1}, {4, 0}, {4, 11}};
  for (auto [track, sector] : first) {
    // Even a length of 0 is refused, since the header alone needs the first sector; 600 would need
    // two.
    for (std::uint32_t length : {0u, 1u, 600u}) {
      FixtureImage image;
      DirectoryEntry entry = bare_entry(image, length, track, sector);
      EXPECT_EQ(read_file_data(image.disk(), entry), std::nullopt)
          << track << "/" << sector << " length " << length;
    }
  }
}

TEST(ReadFileData, LinkOutsideTheImageOnlyMattersWhenTheLengthNeedsIt) {
  struct Case {
    std::uint32_t length;
    int link_track, link_sector;
    bool damaged;
  };
  // With 9 header bytes and 510 data bytes to a sector, one sector holds 501 bytes of the file and
  // two hold 1011. The lengths sit on either side of these limits, where one more byte makes the
  // next link count.
  const Case cases[] = {
      {501, 100, 1, false},  // the first sector holds it all: its link is never read
      {502, 100, 1, true},  {502, 4, 0, true}, {502, 208, 10, true}, {502, 5, 11, true},
      {502, 0, 0, true},    // an end mark where the length wants one more sector
      {1011, 5, 1, false},  {1012, 5, 1, true},  // sector 5/1 is empty: its link is 0/0
  };
  for (const Case& c : cases) {
    FixtureImage image;
    DirectoryEntry entry = bare_entry(image, c.length, 4, 1);
    set_link(image, 4, 1, c.link_track, c.link_sector);
    std::optional<std::vector<std::uint8_t>> data = read_file_data(image.disk(), entry);
    EXPECT_EQ(!data.has_value(), c.damaged)
        << c.length << " " << c.link_track << "/" << c.link_sector;
    if (data) {
      EXPECT_EQ(data->size(), c.length);
    }
  }
}

// A chain that loops is damaged, as L and every command read it: nothing round the loop is
// taken for data, and what can be salvaged is the sector before the loop.
TEST(ReadFileData, ChainThatLoopsIsDamagedWhateverTheLength) {
  FixtureImage image;
  Bytes sector = pattern_bytes(kSectorSize, 7);
  std::span<std::uint8_t> bytes = sector_bytes(image.disk(), 5, 3);
  std::copy(sector.begin(), sector.end(), bytes.begin());
  // Set after the copy, because the pattern covers the whole sector and would overwrite the link
  // bytes.
  set_link(image, 5, 3, 5, 3);  // the sector links to itself
  // The largest length an entry can state: 255 pages and 65535 more bytes.
  DirectoryEntry entry = bare_entry(image, 0, 5, 3);
  entry[kEntryLengthPages] = 255;
  write_le16(entry, kEntryLengthRemainder, 65535);
  // read_file_data gives nothing for a loop, while read_file_chain below gives the fault together
  // with the bytes before it.
  EXPECT_FALSE(read_file_data(image.disk(), entry).has_value());
  ChainData read = read_file_chain(image.disk(), entry);
  ASSERT_TRUE(read.fault.has_value());
  EXPECT_EQ(read.fault->kind, ChainFault::Kind::kLoop);
  EXPECT_EQ(chain_fault_text(*read.fault),
            "the chain loops back to track 5 sector 3; the chain has 1 sector where the length "
            "needs " + std::to_string(chain_sector_count(255 * kPageSize + 65535, kHeaderSize)));
  // The sector's data appears once: bytes 9 to 509, without the header in front or the two link
  // bytes behind, 501 in all.
  EXPECT_EQ(read.data, Bytes(bytes.begin() + 9, bytes.begin() + 510));
}

TEST(ReadFileData, FollowsTheChainInLinkOrderNotMapOrder) {
  FixtureImage image;
  Bytes data = pattern_bytes(1500, 3);
  // 1500 bytes and the header need three sectors, holding 501, 510 and 489 bytes of the data. The
  // chain starts at the highest track, so reading the sectors in disk order would give the pieces
  // in the wrong order.
  image.add_file(0, "SCATTER", data, {{207, 10}, {4, 1}, {128, 1}});
  EXPECT_EQ(read_file_data(image.disk(), image.slot(0)), data);
}

}  // namespace
