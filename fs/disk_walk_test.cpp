// How the walk reads each type, and the sectors a length needs on its chain.
#include "fs/disk_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"

// An offset of nine does not imply a header. Types 1, 4 and 7 start their data at byte 9 yet have
// nothing there to compare with the entry, while 5, 6 and 13 start at byte 0 and 8 and 12 have no
// chain at all. The three fields are therefore checked separately.
TEST(FileRules, NativeTypesHaveAHeaderAndForeignOnesAreReadTheirOwnWay) {
  struct Case {
    std::uint8_t type;
    bool chained;
    std::size_t data_offset;
    bool has_header;
  };
  for (const Case& c : std::vector<Case>{{0, true, 9, true},
                                         {16, true, 9, true},
                                         {19, true, 9, true},
                                         {40, true, 9, true},
                                         {63, true, 9, true},
                                         {1, true, 9, false},
                                         {4, true, 9, false},
                                         {7, true, 9, false},
                                         {5, true, 0, false},
                                         {6, true, 0, false},
                                         {13, true, 0, false},
                                         {8, false, 0, false},
                                         {12, false, 0, false}}) {
    FileRules rules = file_rules(c.type);
    EXPECT_EQ(rules.chained, c.chained) << int(c.type);
    EXPECT_EQ(rules.data_offset, c.data_offset) << int(c.type);
    EXPECT_EQ(rules.has_header, c.has_header) << int(c.type);
  }
}

TEST(NeededSectors, CountsTheHeaderAndAlwaysTheFirstSector) {
  FileRules native = file_rules(kTypeCode);
  FileRules headerless = file_rules(5);
  EXPECT_EQ(needed_sectors(native, 0), 1u);
  // A sector holds 510 data bytes and a native header takes nine of the first, so 501 bytes fill
  // it exactly and the 502nd needs a second sector.
  EXPECT_EQ(needed_sectors(native, 501), 1u);
  EXPECT_EQ(needed_sectors(native, 502), 2u);
  EXPECT_EQ(needed_sectors(native, 501 + 510), 2u);
  EXPECT_EQ(needed_sectors(headerless, 0), 1u);
  EXPECT_EQ(needed_sectors(headerless, 510), 1u);
  EXPECT_EQ(needed_sectors(headerless, 511), 2u);
  // The walk's count and the layout's own count for native files must agree, or a good file's
  // chain would be judged too short or too long.
  for (std::uint64_t length : {0u, 1u, 500u, 501u, 502u, 100000u})
    EXPECT_EQ(needed_sectors(native, length), file_sector_count(length)) << length;
}

namespace {

// Disks whose files' maps claim random sectors, a few each or hundreds, so that sectors are
// shared by two files and by many.
FixtureImage shared_maps(std::mt19937& random) {
  FixtureImage image;
  int files = 2 + static_cast<int>(random() % 30);
  for (int index = 0; index < files; ++index) {
    image.add_entry(index, 19, "F" + std::to_string(index), 1, 1);
    Bytes map(kSectorMapSize);
    // The density is drawn once per file, so sparse and crowded maps meet on the same disk and an
    // empty map claims nothing.
    int density = static_cast<int>(random() % 4);  // none, a few, some, most bits set
    for (std::uint8_t& byte : map) {
      std::uint32_t bits = random();
      // Combining two random bits sets the share: with "and" about a quarter of the bits are set,
      // with "or" about three quarters.
      byte = density == 0 ? 0
             : density == 1 ? static_cast<std::uint8_t>(bits % 64 == 0 ? 1 << (bits % 8) : 0)
             : density == 2 ? static_cast<std::uint8_t>(bits & (bits >> 8))
                            : static_cast<std::uint8_t>(bits | (bits >> 8));
    }
    set_entry_bytes(image, index, kEntrySectorMap, map);
  }
  return image;
}

}  // namespace

// The shared sectors by pair and one by one agree with each other and with the plain
// definition: each sector's first claimer, and every later file that claims it.
TEST(SharedSectors, ByPairAndBySectorAreWhatEachFileClaimsAfterAnEarlierOne) {
  // The fixed seed gives the same disks on every run, so a failure can be repeated from its round
  // number.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    FixtureImage image = shared_maps(random);
    DiskWalk walk = walk_disk(image.disk());
    std::map<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, int>> expected;
    std::vector<std::tuple<int, std::size_t, std::size_t>> expected_sectors;
    std::vector<int> first(kImageSectors, -1);
    for (std::size_t file = 0; file < walk.files.size(); ++file) {
      SectorSet claimed = claimed_sectors(walk.files[file], walk.directory);
      for (int index = 0; index < kImageSectors; ++index) {
        if (!claimed.test(static_cast<std::size_t>(index))) continue;
        // The first claimer stays the owner. If files 0, 1 and 2 claim one sector, the pairs are
        // (0, 1) and (0, 2), but not (1, 2).
        if (first[static_cast<std::size_t>(index)] < 0) {
          first[static_cast<std::size_t>(index)] = static_cast<int>(file);
          continue;
        }
        auto owner = static_cast<std::size_t>(first[static_cast<std::size_t>(index)]);
        // Sectors are visited in ascending order, so the index stored when a pair is first
        // inserted is its lowest. Later hits leave it alone and only raise the count.
        auto [count_and_lowest, added] = expected.try_emplace({owner, file}, 0, index);
        ++count_and_lowest->second.first;
        expected_sectors.emplace_back(index, owner, file);
      }
    }
    std::map<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, int>> pairs;
    std::size_t last_later = 0;
    for_each_shared_pair(walk, [&](std::size_t earlier, std::size_t later, std::size_t count, int lowest) {
      // The maps compared below are sorted by key and would hide a wrong visiting order, so the
      // order of later files is checked here.
      EXPECT_GE(later, last_later) << "in the order of the later files";
      last_later = later;
      // A failed insertion means that a pair was visited twice instead of being summed into one
      // visit.
      EXPECT_TRUE(pairs.emplace(std::pair(earlier, later), std::pair(count, lowest)).second);
    });
    EXPECT_EQ(pairs, expected);
    std::vector<std::tuple<int, std::size_t, std::size_t>> sectors;
    for_each_shared_sector(walk, [&](int index, std::size_t earlier, std::size_t later) {
      sectors.emplace_back(index, earlier, later);
    });
    // Comparing vectors checks the order of the visits as well as their content.
    EXPECT_EQ(sectors, expected_sectors);
  }
}
