// repair and undelete in memory: random damage never spreads to sound files, what repair says
// it mended is mended, and a second repair finds nothing to do.
#include "fs/repair.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "fs/allocation.h"
#include "fs/file_data.h"
#include "tests/support/fixture_image.h"

namespace {

using Sector = std::pair<TrackNumber, SectorNumber>;

// Gives 2 to 9 files. About a quarter are shorter than 500 bytes and the rest shorter than 6000,
// so single-sector files and longer chains both occur. One store in three also gets a kind from 0
// to 7.
FixtureImage random_store(std::mt19937& random) {
  FixtureImage image;
  if (random() % 3 == 0) image.set_kind(static_cast<std::uint8_t>(random() % 8));
  int files = 2 + static_cast<int>(random() % 8);
  for (int i = 0; i < files; ++i)
    image.store("F" + std::to_string(i),
                pattern_bytes(random() % 4 == 0 ? random() % 500 : random() % 6000,
                              static_cast<std::uint32_t>(random())));
  return image;
}

// Two times in three the track is 4, 5 or 6, so that a bad link often lands among stored files;
// otherwise it is any byte value. Track 0 with sector 0 can come up too, which ends a chain early.
Sector random_sector(std::mt19937& random) {
  TrackNumber track = static_cast<TrackNumber>(random() % 3 ? 4 + random() % 3 : random() % 256);
  return {track, static_cast<SectorNumber>(random() % 12)};
}

// One of the kinds of damage seen on real disks, at random.
void damage(FixtureImage& image, std::mt19937& random) {
  std::vector<FileInfo> files = list_files(image.disk(), false);
  DirectoryEntry entry = image.slot(files[random() % files.size()].index);
  Sector first{entry[kEntryFirstTrack], entry[kEntryFirstSector]};
  Sector some = FixtureImage::data_sectors(1, random() % 60).front();
  switch (random() % 8) {
    case 0: image.set_map_bit(0, some, random() % 2 == 0); break;
    case 1: image.set_link(some, random_sector(random)); break;
    case 2: set_entry_sector_count(entry, static_cast<int>(random() % 20)); break;
    case 3:
      // An earlier hit on the same image may have moved the first sector off the disk, and then
      // there are no header bytes to damage.
      if (is_sector(first.first, first.second))
        image.sector_data(first)[random() % kHeaderSize] = static_cast<std::uint8_t>(random());
      break;
    case 4: entry[kEntryLengthPages + random() % 3] = static_cast<std::uint8_t>(random()); break;
    case 5: entry[kEntryFirstTrack + random() % 2] = static_cast<std::uint8_t>(random()); break;
    case 6: entry[kEntrySectorMap + random() % 8] = static_cast<std::uint8_t>(random()); break;
    // The remainder is 0 to 63, so adding one gives 1 to 64 and the status does not become 0.
    default: entry[kEntryStatus] = static_cast<std::uint8_t>(random() % 64 + 1); break;
  }
}

// The slot indexes with a finding of their own or named by another's.
std::set<int> flagged(const std::vector<Finding>& findings) {
  // Both sides of a finding count, so a file named only as the other half of a cross-link is not
  // taken for a sound one.
  std::set<int> result;
  for (const Finding& finding : findings) {
    if (finding.index) result.insert(*finding.index);
    if (finding.other_index) result.insert(*finding.other_index);
  }
  return result;
}

// The findings that each action answers.
const std::map<RepairCode, std::set<FindingCode>> kMends = {
    {RepairCode::kMapRebuilt, {FindingCode::kMapMissing, FindingCode::kMapExtra}},
    {RepairCode::kSectorCountSet, {FindingCode::kSectorCountDiffers}},
    {RepairCode::kHeaderFromEntry, {FindingCode::kHeaderDiffers}},
    {RepairCode::kEntryFromHeader,
     {FindingCode::kHeaderDiffers, FindingCode::kChainLong, FindingCode::kChainShort}},
};

TEST(RepairImage, RandomDamageIsMendedOrLeftAndNeverSpreads) {
  // A fixed seed makes each run build the same stores and the same damage, so the round number in
  // a failure is enough to find it again.
  std::mt19937 random(4242);
  int mended = 0;
  for (int round = 0; round < 400; ++round) {
    FixtureImage image = random_store(random);
    int hits = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < hits; ++i) damage(image, random);
    std::vector<Finding> before = check_image(image.disk());
    std::set<int> damaged = flagged(before);
    // What the image held before the repair, by slot index: the entries and contents of files with
    // no finding, which must survive unchanged, and the entries of cross-linked files, which must
    // not be touched either.
    std::map<int, Bytes> sound_entries, sound_data, cross_linked;
    for (const Finding& finding : before)
      for (std::optional<int> index : {finding.index, finding.other_index})
        if (finding.code == FindingCode::kCrossLinked && index) {
          DirectoryEntry entry = image.slot(*index);
          cross_linked[*index] = Bytes(entry.begin(), entry.end());
        }
    for (int index = 0; index < slot_count(image.disk()); ++index) {
      if (damaged.contains(index) || is_data_sector_slot(image.disk(), index)) continue;
      DirectoryEntry entry = image.slot(index);
      if (entry_status(entry) == kStatusFree) continue;
      sound_entries[index] = Bytes(entry.begin(), entry.end());
      // Read without a test for failure: a file the check has nothing to say about must be
      // readable.
      sound_data[index] = *read_file_data(image.disk(), entry);
    }

    std::vector<RepairAction> actions = repair_image(image.disk());
    // The image must be marked unsaved exactly when an action was returned, so a silent change and
    // an empty claim both fail.
    EXPECT_EQ(image.disk().unsaved, !actions.empty());
    mended += !actions.empty();
    std::vector<Finding> after = check_image(image.disk());
    // The file's contents are read through the chain again, so damage to its sectors shows even
    // where its entry is intact.
    for (const auto& [index, bytes] : sound_entries) {
      DirectoryEntry entry = image.slot(index);
      EXPECT_EQ(Bytes(entry.begin(), entry.end()), bytes) << "round " << round;
      EXPECT_EQ(read_file_data(image.disk(), entry), sound_data[index]) << "round " << round;
      EXPECT_FALSE(flagged(after).contains(index)) << "round " << round;
    }
    for (const auto& [index, bytes] : cross_linked) {
      DirectoryEntry entry = image.slot(index);
      EXPECT_EQ(Bytes(entry.begin(), entry.end()), bytes) << "round " << round << ": cross-linked";
    }
    // Findings are compared by slot and code alone, with -1 for one that names no slot.
    std::set<std::pair<int, FindingCode>> found_before;
    for (const Finding& finding : before) found_before.insert({finding.index.value_or(-1), finding.code});
    for (const Finding& finding : after) {
      // A free-space finding is excused from both tests below.
      if (finding.code == FindingCode::kFreeSpaceDiffers) continue;
      // Old findings may remain, as not all damage can be mended, but the repair must not bring a
      // new one.
      EXPECT_TRUE(found_before.contains({finding.index.value_or(-1), finding.code}))
          << "round " << round << ": repair made " << finding_code_name(finding.code);
      for (const RepairAction& action : actions) {
        if (action.index != finding.index) continue;
        // An action promises that the findings it answers are gone: after kMapRebuilt on a slot, a
        // kMapMissing or kMapExtra left on that slot is a failure.
        EXPECT_FALSE(kMends.at(action.code).contains(finding.code))
            << "round " << round << ": " << std::get<std::string>(action.message.front()) << " left "
            << finding_code_name(finding.code);
      }
    }
    image.disk().unsaved = false;
    // The second repair runs its own check on the mended image, so this fails if one mend makes
    // work for another or if a change is reported without taking hold.
    EXPECT_TRUE(repair_image(image.disk()).empty()) << "round " << round;
  }
  EXPECT_GT(mended, 50);  // the damage is of a kind repair can mend often enough to matter
}

// The whole image is compared, so a byte written without a matching action would show as well.
TEST(RepairImage, ChangesNothingOnACleanImage) {
  std::mt19937 random(99);
  for (int round = 0; round < 30; ++round) {
    FixtureImage image = random_store(random);
    Bytes bytes = image.bytes();
    EXPECT_TRUE(repair_image(image.disk()).empty());
    EXPECT_FALSE(image.disk().unsaved);
    EXPECT_EQ(image.bytes(), bytes);
  }
}

// The file of 1500 bytes takes more than one sector, so its links are followed too. Comparing the
// whole image with the copy made before the erasure proves that type, map and count all return to
// their old values and that B is not disturbed.
TEST(Undelete, RefusesWhatIsNotErasedAndBringsBackWhatRmErased) {
  FixtureImage image;
  int a = image.store("A", pattern_bytes(1500, 1));
  image.store("B", pattern_bytes(200, 2));
  Bytes stored = image.bytes();
  ASSERT_TRUE(undelete_refusal(image.disk(), a));  // in use
  image.erase(a);
  EXPECT_FALSE(undelete_refusal(image.disk(), a));
  undelete_file(image.disk(), a);
  EXPECT_EQ(image.bytes(), stored);
  EXPECT_TRUE(check_image(image.disk()).empty());
}

// The first file stored has its header at track 4 sector 1. Only the type byte is changed, so the
// chain and name still pass and the refusal must come from the header test, with the byte as it
// stands on the disk.
TEST(Undelete, RefusesAFirstSectorWithoutANativeHeader) {
  FixtureImage image;
  int a = image.store("A", pattern_bytes(1500, 1));
  image.erase(a);
  image.sector_data({4, 1})[kHeaderType] = 4;
  std::optional<Message> reason = undelete_refusal(image.disk(), a);
  ASSERT_TRUE(reason);
  EXPECT_EQ(std::get<std::string>(reason->front()),
            "its first sector holds no header of a file (type byte 4)");
}

}  // namespace
