// Every reader's content of a compressed save, and the check, the kept file, repair and
// undelete that judge it the same way: whole saves of every kind read as their content, are
// kept and stored back byte for byte and check clean; damaged ones are refused in the words the
// check gives them.
#include "fs/file_content.h"

#include <gtest/gtest.h>

#include <random>

#include "fs/check.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fs/kept_file.h"
#include "fs/repair.h"
#include "tests/support/compressed_fixture.h"

namespace {

// The check's errors about one file.
std::vector<Finding> errors_of(const DiskImage& disk, int index) {
  std::vector<Finding> found;
  for (const Finding& finding : check_image(disk))
    if (finding.index == index && finding.severity == Severity::kError) found.push_back(finding);
  return found;
}

TEST(FileContent, EveryKindOfCompressedSaveReadsKeepsAndChecksWhole) {
  std::mt19937 random(37);
  FixtureImage image;
  std::vector<StoredSave> saves = store_every_kind(image, random);
  EXPECT_TRUE(check_image(image.disk()).empty());
  FixtureImage copy;
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const StoredSave& want = saves[i];
    SCOPED_TRACE(want.name);
    EntryView entry = image.slot(static_cast<int>(i));
    FileContent content = read_file_content(image.disk(), entry);
    ASSERT_TRUE(content.whole()) << content_fault_text(content);
    EXPECT_EQ(content.data, want.content);
    EXPECT_EQ(content.compressed, want.mode);
    EXPECT_EQ(read_loaded_data(image.disk(), entry), want.content);
    EXPECT_EQ(file_info(image.disk(), static_cast<int>(i), 0).compressed, save_mode_number(want.mode));

    FileContent stored = read_stored_content(image.disk(), entry);
    ASSERT_TRUE(stored.whole());
    EXPECT_EQ(stored.data.size(), stored_bytes_of_sectors(want.sectors));
    std::optional<KeptFile> kept = read_kept_file(image.disk(), static_cast<int>(i));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data, stored.data);
    EXPECT_EQ(kept->compressed, save_mode_number(want.mode));
    ASSERT_TRUE(store_kept_file(copy.disk(), *kept).ok());
  }
  // Stored again, each is the same file: the same sectors' worth of the same bytes.
  EXPECT_TRUE(check_image(copy.disk()).empty());
  for (std::size_t i = 0; i < saves.size(); ++i) {
    EXPECT_EQ(read_stored_content(copy.disk(), copy.slot(static_cast<int>(i))).data,
              read_stored_content(image.disk(), image.slot(static_cast<int>(i))).data);
    EXPECT_EQ(read_file_content(copy.disk(), copy.slot(static_cast<int>(i))).data, saves[i].content);
  }
}

// A chain cut short of the stored bytes, stored bytes that give more than the length, and a
// broken link: each reader refuses them in the words the check's error gives, and what a
// salvage keeps is the stored bytes as far as the chain goes.
TEST(FileContent, DamagedCompressedSavesAreRefusedInTheCheckWords) {
  std::mt19937 random(5);
  FixtureImage image;
  Bytes content = random_content(12000, random);
  Bytes stored = compress_bytes(content);
  std::size_t sectors = file_sector_count(stored.size());
  ASSERT_GE(sectors, 3u);
  std::size_t used = 0;
  for (int index = 0; index < 3; ++index)
    used += add_compressed_file(image, index, "F" + std::to_string(index), kTypeCode,
                                index == 1 ? Bytes(content.begin(), content.end() - 5) : content,
                                stored, SaveMode::kBytes, 1, used);
  SectorList first = FixtureImage::data_sectors(sectors, 0);
  image.set_link(first[0], {0, 0});  // F0: one sector of its stored bytes
  set_entry_sector_count(image.slot(0), 1);
  image.set_link(FixtureImage::data_sectors(sectors, 2 * sectors)[1], {90, 1});  // F2

  struct Case {
    int index;
    FindingCode code;
    bool broken;
  };
  for (Case c : {Case{0, FindingCode::kCompressedDamaged, false},
                 Case{1, FindingCode::kCompressedDamaged, false},
                 Case{2, FindingCode::kLinkInvalid, true}}) {
    SCOPED_TRACE(c.index);
    FileContent read = read_file_content(image.disk(), image.slot(c.index));
    ASSERT_FALSE(read.whole());
    EXPECT_EQ(read.fault.has_value(), c.broken);
    EXPECT_EQ(read.data.size(), stored_bytes_of_sectors(c.index == 0 ? 1 : c.broken ? 2 : sectors));
    std::vector<Finding> found = errors_of(image.disk(), c.index);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, c.code);
    EXPECT_EQ(std::get<std::string>(found[0].message.front()), content_fault_text(read));
    EXPECT_FALSE(read_loaded_data(image.disk(), image.slot(c.index)));
    // As stored, only the broken chain loses bytes.
    EXPECT_EQ(read_stored_content(image.disk(), image.slot(c.index)).whole(), !c.broken);
  }
}

// The directory alone says compressed only where the sector count is short of the length; a
// flagged file whose chain holds the length is a plain save to every reader.
TEST(FileContent, AFlaggedFileWhoseChainHoldsItsLengthIsPlain) {
  FixtureImage image;
  Bytes content = pattern_bytes(3000, 5);
  add_compressed_file(image, 0, "FULL", kTypeCode, content, content, SaveMode::kBytes);
  EXPECT_EQ(listed_save_mode(image.slot(0)), 0);
  FileContent read = read_file_content(image.disk(), image.slot(0));
  EXPECT_FALSE(read.compressed);
  EXPECT_EQ(read.data, content);
  EXPECT_TRUE(check_image(image.disk()).empty());
}

// Repair treats a whole compressed save as whole (its map and sector count from its chain),
// and undelete brings one back.
TEST(FileContent, RepairAndUndeleteTakeAWholeCompressedSaveAsWhole) {
  std::mt19937 random(8);
  FixtureImage image;
  Bytes content = random_content(20000, random);
  Bytes stored = compress_bytes(content);
  std::size_t sectors = add_compressed_file(image, 0, "SAVE", kTypeCode, content, stored, SaveMode::kBytes);
  add_compressed_file(image, 1, "OTHER", kTypeCode, content, stored, SaveMode::kBytes, 1, sectors);
  Bytes sound = image.bytes();
  set_entry_sector_count(image.slot(0), 1);
  image.set_map_bit(0, FixtureImage::data_sectors(1, 1)[0], false);
  std::vector<RepairAction> actions = repair_image(image.disk());
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].code, RepairCode::kMapRebuilt);
  EXPECT_EQ(actions[1].code, RepairCode::kSectorCountSet);
  EXPECT_EQ(image.bytes(), sound);

  image.erase(1);
  EXPECT_FALSE(undelete_refusal(image.disk(), 1));
  undelete_file(image.disk(), 1);
  EXPECT_EQ(read_file_content(image.disk(), image.slot(1)).data, content);
  EXPECT_TRUE(check_image(image.disk()).empty());
}

}  // namespace
