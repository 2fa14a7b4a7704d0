// Following a chain: bounded on any links.
#include "fs/chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/fixture_image.h"

// Builds images whose links are set by hand and checks that following them stops where it should.
// The first test closes a ring through the whole disk and then breaks links. The second damages
// one long file in several ways and compares the fault, its wording and the bytes still read. Both
// change the image first and read it afterwards, so each expectation rests on the links as they
// then stand.
TEST(WalkChain, EndsOnARingThroughEverySectorAndOnLinksOffTheDisk) {
  FixtureImage image;
  std::vector<std::pair<TrackNumber, SectorNumber>> all;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    for (TrackNumber track : {cylinder, kSide1TrackBase + cylinder})
      for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
        all.emplace_back(track, sector);
  // The modulo links the last sector back to the first, which closes the ring. A walk from track 4
  // sector 1 therefore passes every sector once, directory tracks included, before it meets its
  // start again.
  for (std::size_t i = 0; i < all.size(); ++i) image.set_link(all[i], all[(i + 1) % all.size()]);
  ChainWalk ring = walk_chain(image.disk(), 4, 1);
  EXPECT_EQ(ring.end, ChainWalk::End::kLoop);
  EXPECT_EQ(ring.sectors.size(), all.size());
  EXPECT_EQ(ring.stop, std::make_pair(4, 1));

  // Track 208 is off the disk, so the walk keeps only the sector that holds the link, which gives
  // a count of 1.
  image.set_link({4, 1}, {208, 1});
  ChainWalk off = walk_chain(image.disk(), 4, 1);
  EXPECT_EQ(off.end, ChainWalk::End::kBadLink);
  EXPECT_EQ(off.sectors.size(), 1u);
  EXPECT_EQ(walk_chain(image.disk(), 4, 0).end, ChainWalk::End::kBadFirst);
  EXPECT_EQ(walk_chain(image.disk(), 80, 1).end, ChainWalk::End::kBadFirst);
}

// The one judgement of a file's chain, on a chain of 1200 sectors damaged after its 1000th:
// the fault, its words, and the bytes before the break.
TEST(ReadChain, JudgesALongChainDamagedLateAndKeepsTheBytesBeforeTheBreak) {
  const std::size_t kSectors = 1200;
  // The first sector holds 510 data bytes less the 9 of the header, so 501, and each later one
  // 510: 501 + 1199 * 510 = 611991 bytes fill 1200 sectors exactly.
  const std::size_t kLength = 501 + (kSectors - 1) * 510;
  const Bytes data = pattern_bytes(kLength, 4);
  const SectorList sectors = FixtureImage::data_sectors(kSectors);
  // Index 999 is the 1000th sector, so damage to its link leaves 1000 sectors readable.
  const std::pair<TrackNumber, SectorNumber> last_read = sectors[999];
  const std::size_t kept_bytes = 501 + 999 * 510;  // the first 1000 sectors' data
  struct Case {
    const char* what;
    std::function<void(FixtureImage&)> damage;
    // None means that the read must report no fault.
    std::optional<ChainFault::Kind> kind;
    std::size_t kept;
    std::string text;
  };
  auto sector = [](std::pair<TrackNumber, SectorNumber> at) {
    return "track " + std::to_string(at.first) + " sector " + std::to_string(at.second);
  };
  const std::vector<Case> cases = {
      {"sound", [](FixtureImage&) {}, std::nullopt, kLength, ""},
      {"a loop after a thousand sectors",
       [&](FixtureImage& image) { image.set_link(last_read, sectors[500]); },
       ChainFault::Kind::kLoop, kept_bytes,
       "the chain loops back to " + sector(sectors[500]) +
           "; the chain has 1000 sectors where the length needs 1200"},
      {"a link off the disk",
       [&](FixtureImage& image) { image.set_link(last_read, {90, 1}); },
       ChainFault::Kind::kBadLink, kept_bytes,
       "the link after " + sector(last_read) +
           " names no sector (track 90 sector 1); the chain has 1000 sectors where the length "
           "needs 1200"},
      {"a link into the directory",
       [&](FixtureImage& image) { image.set_link(last_read, {2, 5}); },
       ChainFault::Kind::kIntoDirectory, kept_bytes, "the chain runs into the directory at track 2 sector 5"},
      {"an end before the length",
       [&](FixtureImage& image) { image.set_link(last_read, {0, 0}); },
       ChainFault::Kind::kShort, kept_bytes,
       "the chain ends after 1000 sectors where the length needs 1200"},
      {"a first sector off the disk",
       [](FixtureImage& image) { image.slot(0)[kEntryFirstSector] = 11; },
       ChainFault::Kind::kBadFirst, 0, "the first sector, track 4 sector 11, is not on the disk"},
      {"a loop past the length",
       [&](FixtureImage& image) {
         // The shortened length needs exactly the 1000 sectors before the loop, (509991 + 9) / 510
         // = 1000, so the loop costs no data.
         image.set_link(last_read, sectors[0]);
         set_entry_length(image.slot(0), static_cast<std::uint32_t>(kept_bytes));
       },
       std::nullopt, kept_bytes, ""},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    image.add_file(0, "LONG", data, sectors);
    c.damage(image);
    DirectoryEntry entry = image.slot(0);
    // The length is taken after the damage, because the last case changes it in the entry.
    ChainData read = read_chain(image.disk(), entry, entry_length(entry), kHeaderSize);
    ASSERT_EQ(read.fault.has_value(), c.kind.has_value()) << c.what;
    EXPECT_EQ(read.data, Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.kept))) << c.what;
    if (!c.kind) continue;
    EXPECT_EQ(read.fault->kind, *c.kind) << c.what;
    EXPECT_EQ(chain_fault_text(*read.fault), c.text) << c.what;
    // 1000 sectors give 1000 * 510 - 9 = 509991 bytes. With a bad first sector nothing is read, so
    // there is no header to take off.
    EXPECT_EQ(read.fault->readable * 510 - (c.kept ? 9 : 0), c.kept) << c.what;
  }
}
