// The map of the disk: each kind of sector where the fixture puts it, and on random damage,
// every damaged sector the map shows backed by the finding of check that names it.
#include "fs/disk_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "tests/support/fixture_image.h"

namespace {

using Sector = std::pair<TrackNumber, SectorNumber>;

// Takes the disk's own track number, 128 and up on side 1, where sector_state takes a cylinder and
// a side.
const SectorState& at(const DiskMap& map, Sector sector) {
  return map.sectors[static_cast<std::size_t>(sector_number(sector.first, sector.second))];
}

// An index of -1, no file, gives "". Trailing spaces are cut; for a name all of spaces
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty too.
std::string name_of(const DiskMap& map, int file) {
  if (file < 0) return "";
  const DosName& name = map.files[static_cast<std::size_t>(file)].info.name;
  std::string text(name.begin(), name.end());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DiskMap, ShowsEachKindOfSectorWhereTheFixturePutsIt) {
  FixtureImage image = mapped_damage_image();
  DiskMap map = map_disk(image.disk());
  ASSERT_EQ(map.files.size(), 3u);
  EXPECT_EQ(map.files[0].sectors, 6);  // on the chain, though one is not in the map
  EXPECT_EQ(map.files[1].sectors, 4);  // its 3 and ALPHA's last
  EXPECT_EQ(map.files[2].sectors, 4);  // the map's 4, of which the chain reaches 2

  struct Case {
    Sector sector;
    SectorUse use;
    std::string file;
    std::string other;
  };
  // The first rows straddle the directory's edge: track 3 belongs to it, while track 131, the same
  // cylinder on side 1, does not.
  for (const Case& c : std::vector<Case>{
           {{0, 1}, SectorUse::kDirectory, "", ""},
           {{3, 10}, SectorUse::kDirectory, "", ""},
           {{131, 10}, SectorUse::kFree, "", ""},
           {{4, 1}, SectorUse::kFree, "", ""},
           {{10, 1}, SectorUse::kFile, "ALPHA", ""},
           {{10, 3}, SectorUse::kNotInMap, "ALPHA", ""},
           {{10, 6}, SectorUse::kCrossLinked, "ALPHA", "B&<ETA>"},
           {{20, 3}, SectorUse::kFile, "B&<ETA>", ""},
           {{130, 1}, SectorUse::kBrokenChain, "G\x01MMA", ""},
           {{130, 2}, SectorUse::kBrokenChain, "G\x01MMA", ""},
           {{130, 3}, SectorUse::kPastBrokenChain, "G\x01MMA", ""},
           {{130, 4}, SectorUse::kPastBrokenChain, "G\x01MMA", ""},
           {{40, 2}, SectorUse::kErased, "", ""},
           {{40, 3}, SectorUse::kFree, "", ""},
       }) {
    const SectorState& state = at(map, c.sector);
    EXPECT_EQ(state.use, c.use) << sector_text(c.sector.first, c.sector.second);
    EXPECT_EQ(name_of(map, state.file), c.file) << sector_text(c.sector.first, c.sector.second);
    EXPECT_EQ(name_of(map, state.other), c.other) << sector_text(c.sector.first, c.sector.second);
  }
  int free = 0;
  for (const SectorState& state : map.sectors) free += state.use == SectorUse::kFree;
  // 40 directory sectors, ALPHA's 6 with the shared one, the 3 that B&<ETA> has to itself, 4 of
  // the broken file and 2 erased leave 1545. The shared sector is taken off once, though two files
  // claim it.
  EXPECT_EQ(free, 1600 - 40 - 6 - 3 - 4 - 2);
  // Comparing addresses proves that both lookups reach the same element, not just equal states:
  // cylinder 65 on side 1 is track 193.
  EXPECT_EQ(&sector_state(map, 65, 1, 7), &at(map, {128 + 65, 7}));
}

TEST(DiskMap, AMapThatDiffersFromItsChainAndAChainIntoTheDirectory) {
  FixtureImage image;
  image.add_file(0, "ONE", pattern_bytes(1200, 1), FixtureImage::data_sectors(3));
  image.set_map_bit(0, {6, 1}, true);  // in the map only
  image.add_file(1, "TWO", pattern_bytes(100, 2), {{7, 1}});
  // The 100 bytes fit in the first sector, so the length is covered; it is the step into the
  // directory alone that makes chain_broken true.
  image.set_link({7, 1}, {2, 5});  // past the length, into the directory
  DiskMap map = map_disk(image.disk());
  EXPECT_EQ(at(map, {6, 1}).use, SectorUse::kNotOnChain);
  EXPECT_EQ(at(map, {4, 1}).use, SectorUse::kFile);
  EXPECT_EQ(at(map, {7, 1}).use, SectorUse::kBrokenChain);
  // A broken chain is marked with its directory sectors left in, and kBrokenChain outranks
  // kDirectory, so the directory sector shows the damage and the file that runs into it.
  EXPECT_EQ(at(map, {2, 5}).use, SectorUse::kBrokenChain);
  EXPECT_EQ(at(map, {2, 5}).file, 1);
}

// Damage of every kind, at random, on images that were sound: links of a file's chain set to
// a sector of another file's chain, to the end, off the disk or anywhere, and map bits flipped.
void damage(FixtureImage& image, std::mt19937& random) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // A random sector of the chain of a random slot among the first 21, or none if the slot is free
  // or its chain is empty. The chain is walked anew each time, so a later edit works on what
  // earlier ones left.
  auto chain_sector = [&]() -> std::optional<Sector> {
    DirectoryEntry entry = image.slot(pick(0, 20));
    if (entry_status(entry) == kStatusFree) return std::nullopt;
    ChainWalk chain = walk_chain(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector]);
    if (chain.sectors.empty()) return std::nullopt;
    return chain.sectors[static_cast<std::size_t>(pick(0, static_cast<int>(chain.sectors.size()) - 1))];
  };
  for (int edits = pick(1, 4); edits > 0; --edits) {
    std::optional<Sector> from = chain_sector();
    // An edit that finds no sector is spent, not retried, so an image may come through with fewer
    // edits than picked, or none.
    if (!from) continue;
    switch (pick(0, 4)) {
      case 0:
        // The target may lie on the same file's chain, which can close a loop, as well as on
        // another's, which cross-links the two.
        if (std::optional<Sector> to = chain_sector()) image.set_link(*from, *to);
        break;
      case 1: image.set_link(*from, {0, 0}); break;
      case 2: image.set_link(*from, {static_cast<TrackNumber>(pick(0, 255)), pick(0, 255)}); break;
      case 3: image.set_link(*from, {pick(4, 79), pick(1, 10)}); break;
      // The bit is given a value, not toggled, so it may already have it; the slot may also be a
      // free one.
      default: image.set_map_bit(pick(0, 20), {pick(4, 79), pick(1, 10)}, pick(0, 1) == 1);
    }
  }
}

TEST(DiskMap, EveryDamagedSectorIsOneThatCheckReports) {
  const std::map<SectorUse, std::set<std::string>> codes = {
      {SectorUse::kNotInMap, {"map_missing"}},
      {SectorUse::kNotOnChain, {"map_extra"}},
      {SectorUse::kBrokenChain,
       {"first_sector_invalid", "link_invalid", "chain_loop", "chain_short", "chain_in_directory"}},
      {SectorUse::kPastBrokenChain,
       {"first_sector_invalid", "link_invalid", "chain_loop", "chain_short", "chain_in_directory"}},
      {SectorUse::kCrossLinked, {"cross_linked"}},
  };
  std::mt19937 random(23);
  std::set<SectorUse> seen;
  for (std::uint32_t seed = 0; seed < 150; ++seed) {
    FixtureImage image = random_filled_image(seed);
    // Every third image, 50 of the 150, stays undamaged and must come out without problems.
    bool sound = seed % 3 == 0;
    if (!sound) damage(image, random);
    std::vector<Finding> findings = check_image(image.disk());
    DiskMap map = map_disk(image.disk());
    std::set<std::pair<int, std::string>> reported;  // slot index, code
    bool any_cross_link = false;
    for (const Finding& finding : findings) {
      // Findings are matched by slot and code; one that names no slot cannot back a file's sector.
      if (finding.index) reported.insert({*finding.index, finding_code_name(finding.code)});
      any_cross_link = any_cross_link || finding.code == FindingCode::kCrossLinked;
    }
    bool any_cross_cell = false;
    for (int number = 0; number < kImageSectors; ++number) {
      const SectorState& state = map.sectors[static_cast<std::size_t>(number)];
      auto [track, sector] = numbered_sector(number);
      std::string where = "seed " + std::to_string(seed) + ", " + sector_text(track, sector);
      if (state.use == SectorUse::kDirectory) {
        EXPECT_TRUE(is_directory_sector(image.disk(), track, sector)) << where;
      }
      any_cross_cell = any_cross_cell || state.use == SectorUse::kCrossLinked;
      seen.insert(state.use);
      auto kind = codes.find(state.use);
      // Uses without a code need no finding. Cross-links are compared for the image as a whole
      // below, since such a sector has two claimants.
      if (kind == codes.end() || state.use == SectorUse::kCrossLinked) continue;
      ASSERT_GE(state.file, 0) << where;
      // state.file counts the files in use, but findings give the directory slot, so the index has
      // to be translated: with slot 0 free, file 0 sits in a later slot.
      int index = map.files[static_cast<std::size_t>(state.file)].info.index;
      bool found = false;
      // One of the codes is enough, as a chain can break in several ways that look alike on the
      // map.
      for (const std::string& code : kind->second) found = found || reported.count({index, code}) > 0;
      EXPECT_TRUE(found) << where;
    }
    // This holds both ways, unlike the test of each sector above: there a finding may have no
    // sector to show, because a use of higher rank covers it.
    EXPECT_EQ(any_cross_cell, any_cross_link) << "seed " << seed;
    if (sound) {
      EXPECT_FALSE(has_problems(findings)) << "seed " << seed;
      // On a sound disk map and chain agree, so the sectors claimed must equal the count in the
      // file's info.
      for (const MappedFile& file : map.files) EXPECT_EQ(file.sectors, file.info.sectors) << "seed " << seed;
    }
  }
  // Without this the loop could pass by never meeting some kind of damage; each kind in the table
  // must have turned up at least once.
  for (const auto& [use, code] : codes) EXPECT_TRUE(seen.count(use)) << *code.begin();
}

}  // namespace
