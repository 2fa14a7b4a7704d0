// Storing, erasing, renaming and flagging files in memory: each change whole or refused with
// the image unchanged, and the file system consistent after any sequence of them.
#include "fs/file_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "fs/allocation.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_invariants.h"

namespace {

// Dereferences what padded_name gives without looking at it, so a test may pass only text that
// makes a valid name.
DosName name_of(const std::string& text) { return *padded_name(text); }

// Looks the name up folded, so "big" finds a file stored as "BIG".
int index_of(DiskImage& disk, const std::string& name) {
  std::optional<int> index = find_in_use_name(disk, name_of(name));
  // A missing name is recorded as a failure but does not stop the test: the caller gets slot 0 and
  // goes on with whatever lies there, so later failures in the same test may only follow from this
  // one.
  if (!index) ADD_FAILURE() << name << " is not on the disk";
  return index.value_or(0);
}

TEST(StoreFile, AddressesRoundTripThroughTheEntryAndTheHeader) {
  struct Case {
    std::uint32_t start, execute;
    std::uint8_t start_page;
    std::uint16_t start_offset;
    std::uint8_t execute_page;
  };
  // The start page is the linear address divided by 16384, less one, and the offset is 32768 plus
  // the remainder. The execute page is the same quotient without the one taken off. So 81927 (5 *
  // 16384 + 7) gives start page 4 and offset 32775, while 147457 (9 * 16384 + 1) gives execute
  // page 9.
  const Case cases[] = {
      {32768, 32768, 1, 32768, 2},    {16384, 16384, 0, 32768, 1},
      {524287, 524287, 30, 49151, 31}, {36921, 36921, 1, 36921, 2},
      {49151, 49152, 1, 49151, 3},    {0x4000 * 5 + 7, 0x4000 * 9 + 1, 4, 32775, 9},
  };
  for (const Case& c : cases) {
    // A fresh image for each case puts the file in slot 0 with its first sector at track 4 sector
    // 1, which the fixed positions read below depend on.
    FixtureImage image;
    StoreOptions options;
    options.start = c.start;
    options.execute = c.execute;
    ASSERT_TRUE(store_file(image.disk(), name_of("F"), pattern_bytes(700, 1), options));
    DirectoryEntry entry = image.slot(0);
    EXPECT_EQ(entry_start_address(entry), static_cast<std::int32_t>(c.start)) << c.start;
    EXPECT_EQ(entry_execute(entry).address, std::optional<std::int32_t>(c.execute)) << c.execute;
    EXPECT_EQ(entry[kEntryStartPage], c.start_page);
    EXPECT_EQ(read_le16(entry, kEntryStartOffset), c.start_offset);
    EXPECT_EQ(entry[kEntryExecutePage], c.execute_page);
    // The header stands at the front of the file's first data sector. It is checked apart from the
    // entry because the start address is written in both places and the two must agree.
    std::span<std::uint8_t> header = sector_bytes(image.disk(), 4, 1);
    EXPECT_EQ(header[kHeaderStartPage], c.start_page);
    EXPECT_EQ(read_le16(header, kHeaderStartOffset), c.start_offset);
    EXPECT_EQ(read_file_data(image.disk(), entry), pattern_bytes(700, 1));
  }
}

TEST(StoreFile, TypesClearTheTypeInformationAndScreenKeepsItsMode) {
  // The image starts full of pattern bytes rather than zeros, so that a byte which store_file
  // clears can be told from one it leaves alone.
  FixtureImage image(pattern_bytes(kImageSize, 7));
  // Frees each slot and empties its sector map. Otherwise the pattern would read as in-use files
  // that own sectors, and the stores below could find no slot or no room.
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    image.slot(index)[kEntryStatus] = kStatusFree;
    std::ranges::fill(entry_map(image.slot(index)), std::uint8_t{0});
  }
  StoreOptions screen;
  screen.type = kTypeScreen;
  screen.screen_mode = 3;
  ASSERT_TRUE(store_file(image.disk(), name_of("PIC"), pattern_bytes(6912, 2), screen));
  StoreOptions code;
  ASSERT_TRUE(store_file(image.disk(), name_of("CODE"), pattern_bytes(10, 2), code));
  DirectoryEntry pic = image.slot(0);
  EXPECT_EQ(pic[kEntryStatus], kTypeScreen);
  EXPECT_EQ(sector_bytes(image.disk(), 4, 1)[kHeaderType], kTypeScreen);
  // The mode is stored less one: screen mode 3 is written as 2.
  EXPECT_EQ(pic[kEntryTypeInfo], 2);
  // Starts at 1 because byte 0 of the type information holds the mode. The others held pattern
  // bytes before the store, so zeros here show that they were cleared.
  for (std::size_t i = 1; i < kEntryTypeInfoSize; ++i) EXPECT_EQ(pic[kEntryTypeInfo + i], 0);
  // CODE with default options is stored as S stores it: its stale bytes stay.
  EXPECT_EQ(image.slot(1)[kEntryTypeInfo + 1], pattern_bytes(kImageSize, 7)[256 + 222]);
}

TEST(StoreFile, RefusesBadOptionsWithTheImageUnchanged) {
  struct Case {
    const char* name;
    StoreOptions options;
    ChangeFault fault;
  };
  // The numeric cases stand one step outside their ranges: types 0 and 64 around 1 to 63, mode 5
  // past 4, 16383 below 16384 and 524288 above 524287. A limit moved by one in store_file shows up
  // here.
  const Case cases[] = {
      {"type 0", {.type = 0}, ChangeFault::kBadType},
      {"type 64", {.type = 64}, ChangeFault::kBadType},
      {"screen mode 5", {.type = kTypeScreen, .screen_mode = 5}, ChangeFault::kBadType},
      {"start below 16384", {.start = 16383}, ChangeFault::kBadAddress},
      {"execute past 524287", {.execute = 524288}, ChangeFault::kBadAddress},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    Bytes before = image.bytes();
    Status outcome = store_file(image.disk(), name_of("F"), Bytes(5), c.options);
    // Must end the test when the store went through, since the next line reads a failure that
    // exists only when it was refused.
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.failure().reason_as<ChangeFault>(), c.fault) << c.name;
    EXPECT_EQ(image.bytes(), before) << c.name;
  }
}

TEST(StoreFile, ReplaceUsesTheFreedSpaceAndAFailedReplaceKeepsTheOldFile) {
  FixtureImage image;
  int all = kMapPositions;
  // The longest file an empty disk can hold: the data bytes of every sector in the map, less the
  // header, which takes its room from the first sector. One byte more needs a sector that does not
  // exist.
  std::size_t most = static_cast<std::size_t>(all) * kSectorDataSize - kHeaderSize;
  ASSERT_TRUE(store_file(image.disk(), name_of("big"), pattern_bytes(most, 1)));
  // Without --replace the name is taken; with it the new file fits only in the old one's room.
  Bytes before = image.bytes();
  // Names are compared folded, so "BIG" meets the stored "big". With the disk full as well, the
  // expected reason shows that a taken name is reported ahead of missing room.
  Status taken = store_file(image.disk(), name_of("BIG"), pattern_bytes(most, 2));
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.failure().reason_as<ChangeFault>(), ChangeFault::kNameTaken);
  EXPECT_EQ(image.bytes(), before);
  // Even with the old file's sectors counted as free this is one byte too long. The old file must
  // come through whole, so a replace may not lose it before the new data is known to fit.
  Status too_big =
      store_file(image.disk(), name_of("BIG"), pattern_bytes(most + 1, 2), {.replace = true});
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ(too_big.failure().reason_as<ChangeFault>(), ChangeFault::kNoRoom);
  EXPECT_EQ(image.bytes(), before);

  ASSERT_TRUE(
      store_file(image.disk(), name_of("BIG"), pattern_bytes(most, 2), {.replace = true}));
  // The new file is found under the old spelling.
  int index = index_of(image.disk(), "big");
  EXPECT_EQ(read_file_data(image.disk(), image.slot(index)), pattern_bytes(most, 2));
  // Only one file is listed, so the replaced one was erased and not left beside the new one.
  EXPECT_EQ(find_files(image.disk(), "*").size(), 1u);
  EXPECT_TRUE(invariant_faults(image.disk()).empty());
}

TEST(StoreFile, ReplaceRefusesAProtectedFile) {
  FixtureImage image;
  ASSERT_TRUE(store_file(image.disk(), name_of("KEEP"), pattern_bytes(100, 1)));
  // The first file on a fresh image is in slot 0. Only the protected bit is given, so the hidden
  // bit stays as it was.
  set_file_flags(image.disk(), 0, std::nullopt, true);
  Bytes before = image.bytes();
  Status outcome =
      store_file(image.disk(), name_of("keep"), pattern_bytes(10, 2), {.replace = true});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure().reason_as<ChangeFault>(), ChangeFault::kProtected);
  EXPECT_EQ(image.bytes(), before);
}

TEST(StoreFile, GivesTheSlotTheFileTookAndLeftoversNamingADirectoryPlaceNothing) {
  FixtureImage image;
  // On the fresh image the directory takes slot 0 and "gone" slot 1, which fixes the slot numbers
  // expected further down.
  Result<int> games = make_directory(image.disk(), name_of("games"), -1);
  ASSERT_TRUE(games);
  ASSERT_TRUE(store_file(image.disk(), name_of("gone"), pattern_bytes(10, 1)));
  // An erased file that lay in games leaves byte 254 naming it in the slot a store takes.
  DirectoryEntry leftover = image.slot(1);
  // Writes into the image through the entry while the file is still in use. erase_file keeps this
  // byte, so the free slot goes on naming games until the next store takes it.
  leftover[kEntryParentDirectory] = entry_directory_number(image.slot(*games));
  ASSERT_TRUE(erase_file(image.disk(), 1, false));
  // Slot 1 is the first free one, so this store inherits the leftover byte 254. With the top level
  // asked for, the byte has to be rewritten, or "top" would appear inside games.
  Result<int> top = store_new_file(image.disk(), name_of("top"), pattern_bytes(20, 2),
                                   {.directory = -1});
  ASSERT_TRUE(top);
  EXPECT_EQ(*top, 1);
  EXPECT_TRUE(std::ranges::equal(entry_name(image.slot(*top)), name_of("top")));
  EXPECT_EQ(entry_parent_directory(image.slot(*top)), kTopLevel);
  // The same name is accepted a second time because a store into a directory compares names within
  // that directory alone. The next store, "TOP" into games, does meet a file there and is refused.
  Result<int> inside = store_new_file(image.disk(), name_of("top"), pattern_bytes(30, 3),
                                      {.directory = *games});
  ASSERT_TRUE(inside);
  EXPECT_EQ(*inside, 2);
  EXPECT_EQ(entry_parent_directory(image.slot(*inside)), entry_directory_number(image.slot(*games)));
  EXPECT_EQ(find_files(image.disk(), "games/top").size(), 1u);
  Result<int> taken = store_new_file(image.disk(), name_of("TOP"), pattern_bytes(5, 4),
                                     {.directory = *games});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.failure().reason_as<ChangeFault>(), ChangeFault::kNameTaken);
}

TEST(EraseFile, KeepsEveryByteButTheStatusAndTheMap) {
  FixtureImage image;
  ASSERT_TRUE(store_file(image.disk(), name_of("GONE"), pattern_bytes(2000, 1)));
  // Protecting the file lets one test cover both the refusal without force and the erase with it.
  set_file_flags(image.disk(), 0, std::nullopt, true);
  Bytes before = image.bytes();
  Status refused = erase_file(image.disk(), 0, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().reason_as<ChangeFault>(), ChangeFault::kProtected);
  EXPECT_EQ(image.bytes(), before);

  ASSERT_TRUE(erase_file(image.disk(), 0, true));
  Bytes after = image.bytes();
  for (std::size_t i = 0; i < kImageSize; ++i) {
    // Slot 0 begins at byte 0 of the image, so the offset of a byte within the entry is also its
    // offset in the image. The loop runs over the whole image to show that the file's data sectors
    // are untouched as well.
    bool status_or_map = i == kEntryStatus || (i >= kEntrySectorMap && i < kEntrySectorMap + kSectorMapSize);
    if (!status_or_map) ASSERT_EQ(after[i], before[i]) << "byte " << i;
    else ASSERT_EQ(after[i], 0) << "byte " << i;
  }
  // This was the only file, so once its map is cleared every position counts as free again.
  EXPECT_EQ(free_sector_count(used_sector_map(image.disk())), kMapPositions);
}

TEST(RenameFile, RefusesANameAnotherFileHasButNotItsOwnInAnotherCase) {
  struct Case {
    const char* from;
    const char* to;
    bool refused;
  };
  // "gone" is erased before the rename, so its name is open although it can still be read in its
  // slot. "BETA" is refused because the other file's name is compared folded.
  const Case cases[] = {
      {"alpha", "ALPHA", false}, {"alpha", "gamma", false}, {"alpha", "beta", true},
      {"alpha", "BETA", true},   {"alpha", "gone", false},
  };
  for (const Case& c : cases) {
    FixtureImage image;
    for (const char* name : {"alpha", "beta", "gone"})
      ASSERT_TRUE(store_file(image.disk(), name_of(name), pattern_bytes(10, 1)));
    ASSERT_TRUE(erase_file(image.disk(), index_of(image.disk(), "gone"), false));
    Bytes before = image.bytes();
    // "alpha" was stored first and so lies in slot 0.
    Status outcome = rename_file(image.disk(), 0, name_of(c.to));
    EXPECT_EQ(!outcome.ok(), c.refused) << c.from << " -> " << c.to;
    if (c.refused) {
      EXPECT_EQ(image.bytes(), before);
    } else {
      EXPECT_TRUE(std::ranges::equal(entry_name(image.slot(0)), name_of(c.to)));
    }
  }
}

TEST(SetFileFlags, ChangesOnlyTheTopTwoBits) {
  FixtureImage image;
  image.add_entry(0, kTypeBasic, "PROG", 0, 0);
  // The type shares the status byte with the two flags, so each step checks the whole byte: a flag
  // passed as none must keep its value, and the type must come through all three calls.
  set_file_flags(image.disk(), 0, true, true);
  EXPECT_EQ(image.slot(0)[kEntryStatus], kTypeBasic | kStatusHidden | kStatusProtected);
  set_file_flags(image.disk(), 0, std::nullopt, false);
  EXPECT_EQ(image.slot(0)[kEntryStatus], kTypeBasic | kStatusHidden);
  set_file_flags(image.disk(), 0, false, std::nullopt);
  EXPECT_EQ(image.slot(0)[kEntryStatus], kTypeBasic);
}

TEST(MakeNewDisk, WritesTheFirstEntryAndRefusesBadOptions) {
  struct Case {
    const char* name;
    NewDiskOptions options;
    std::optional<ChangeFault> fault;
    std::uint8_t kind;
  };
  // Byte 255 holds the directory tracks less 4, so 39 tracks give 35, and a label with no track
  // count leaves it 0. In the refused cases the last column is not looked at.
  const Case cases[] = {
      {"defaults: all zero", {}, std::nullopt, 0},
      {"SAMDOS", {.samdos = true}, std::nullopt, 255},
      {"39 tracks", {.directory_tracks = 39}, std::nullopt, 35},
      {"label", {.label = Bytes{'W', 'O', 'R', 'K'}}, std::nullopt, 0},
      {"3 tracks", {.directory_tracks = 3}, ChangeFault::kBadDirectory, 0},
      {"40 tracks", {.directory_tracks = 40}, ChangeFault::kBadDirectory, 0},
      {"11-byte label", {.label = Bytes(11, 'A')}, ChangeFault::kBadLabel, 0},
      {"label that reads as none", {.label = Bytes{255, 'A'}}, ChangeFault::kBadLabel, 0},
  };
  for (const Case& c : cases) {
    // Starts from a patterned image, so that any byte the new disk fails to overwrite differs from
    // the expected zeros.
    FixtureImage image(pattern_bytes(kImageSize, 3));
    Bytes before = image.bytes();
    Status outcome = make_new_disk(image.disk(), c.options);
    if (c.fault) {
      ASSERT_FALSE(outcome.ok()) << c.name;
      EXPECT_EQ(outcome.failure().reason_as<ChangeFault>(), *c.fault) << c.name;
      EXPECT_EQ(image.bytes(), before) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << c.name;
    Bytes expected(kImageSize, 0);
    expected[kEntryKind] = c.kind;
    // Only the label's own bytes are expected: after the four of "WORK" the rest of the field
    // stays zero and is not padded with spaces.
    if (c.options.label) std::ranges::copy(*c.options.label, expected.begin() + kEntryDiskName);
    EXPECT_EQ(image.bytes(), expected) << c.name;
  }
}

// What a random sequence of changes should have left: each file by its folded name.
struct ModelFile {
  // A new ModelFile has both flags clear, which is also what a freshly stored file must show.
  Bytes data;
  bool hidden = false;
  bool is_protected = false;
};
using Model = std::map<std::string, ModelFile>;

// Uses the same fold_letter as the disk code, so a model key matches what the disk counts as the
// same name. The cast to unsigned char keeps bytes above 127 from turning negative.
std::string folded(const std::string& name) {
  std::string text;
  for (char c : name) text.push_back(static_cast<char>(fold_letter(static_cast<unsigned char>(c))));
  return text;
}

// The assertions here return from this helper only, so a caller that must stop has to ask
// HasFatalFailure afterwards.
void expect_matches_model(DiskImage& disk, const Model& model, const std::string& step) {
  std::vector<std::string> faults = invariant_faults(disk);
  ASSERT_TRUE(faults.empty()) << step << ": " << faults.front();
  std::vector<FileInfo> files = find_files(disk, "*");
  // Equal counts, with each listed name found in the model below, leave no room for a file that is
  // missing or one too many.
  ASSERT_EQ(files.size(), model.size()) << step;
  int held = 0;
  for (const FileInfo& file : files) {
    // The entry's name is padded to its full width while model keys are not, so the padding comes
    // off before the lookup.
    std::span<const std::uint8_t> name = trimmed_name(file.name);
    auto found = model.find(folded(std::string(name.begin(), name.end())));
    ASSERT_NE(found, model.end()) << step;
    EXPECT_EQ(file.hidden, found->second.hidden) << step;
    EXPECT_EQ(file.is_protected, found->second.is_protected) << step;
    EXPECT_EQ(read_file_data(disk, directory_slot(disk, file.index)), found->second.data) << step;
    held += file.sectors;
  }
  // Erased files hold no sectors: all that files do not hold can be stored over.
  int reserved = kMapPositions - free_sector_count(used_sector_map(disk)) - held;
  // What is neither free nor held by a file must be the extra directory tracks: ten sectors each,
  // less track 4 sector 1, which holds data and not entries. With 6 directory tracks that is 2 *
  // 10 - 1 = 19. With 4 tracks the sum is -1, so it is held at 0.
  EXPECT_EQ(reserved, std::max(0, (directory_tracks(disk) - 4) * 10 - 1)) << step;
}

std::size_t random_length(std::mt19937& random) {
  // Of twenty draws about fourteen give a short file, five a length up to 40000 and one a file of
  // 100000 bytes or more, so that the disk gathers many files and can still run short of room.
  int kind = std::uniform_int_distribution<int>(0, 19)(random);
  if (kind < 14) return std::uniform_int_distribution<std::size_t>(0, 1600)(random);
  if (kind < 19) return std::uniform_int_distribution<std::size_t>(0, 40000)(random);
  return std::uniform_int_distribution<std::size_t>(100000, 500000)(random);
}

// Random changes on a valid disk: after each, the invariants hold and the files are what the
// model says; a refused change leaves every byte of the image as it was.
TEST(FileChanges, RandomSequencesKeepTheFileSystemWholeAndRefusalsChangeNothing) {
  for (std::uint8_t kind : {std::uint8_t{255}, std::uint8_t{0}, std::uint8_t{2}}) {
    // A fixed seed for each kind makes a failing sequence repeat exactly.
    std::mt19937 random(kind + 11u);
    FixtureImage image;
    image.set_kind(kind);
    Model model;
    std::vector<std::string> pool;
    for (int i = 0; i < 90; ++i) pool.push_back((i % 3 == 0 ? "file" : "FILE") + std::to_string(i % 45));
    int refused = 0;
    auto pick = [&] { return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)]; };
    for (int step = 0; step < 600; ++step) {
      // Taken ahead of every step, because whether the change will be refused is known only
      // afterwards.
      Bytes before = image.bytes();
      std::string name = pick();
      auto existing = model.find(folded(name));
      bool present = existing != model.end();
      // set_file_flags returns nothing, so an attr step leaves this as it was built, and the check
      // after the switch reads it in that state.
      Status outcome;
      std::string what;
      // Of six equal draws two store, one erases, one renames and two set flags.
      switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
        case 1: {
          bool replace = std::uniform_int_distribution<int>(0, 2)(random) == 0;
          Bytes data = pattern_bytes(random_length(random), static_cast<std::uint32_t>(step));
          what = "put " + name;
          outcome = store_file(image.disk(), name_of(name), data, {.replace = replace});
          // Checked in one direction only. A taken name without replace, or a protected file, must
          // be refused, but a store that meets neither may still fail for lack of room, which the
          // model does not track.
          if (present && (!replace || existing->second.is_protected)) {
            EXPECT_FALSE(outcome.ok()) << what;
          }
          if (outcome.ok()) {
            // The old record goes along with its flags, since a replacement starts neither hidden
            // nor protected.
            if (present) model.erase(existing);
            model[folded(name)] = ModelFile{data};
          }
          break;
        }
        case 2: {
          // Leaves the whole step, not just the switch: nothing was changed, so there is nothing
          // to compare.
          if (!present) continue;
          bool force = std::uniform_int_distribution<int>(0, 1)(random) == 1;
          what = "rm " + name;
          outcome = erase_file(image.disk(), index_of(image.disk(), name), force);
          EXPECT_EQ(!outcome.ok(), existing->second.is_protected && !force) << what;
          if (outcome.ok()) model.erase(existing);
          break;
        }
        case 3: {
          if (!present) continue;
          std::string to = pick();
          what = "mv " + name + " " + to;
          outcome = rename_file(image.disk(), index_of(image.disk(), name), name_of(to));
          // A name that folds to the file's own is not taken, so such a rename must succeed.
          bool taken = folded(to) != folded(name) && model.contains(folded(to));
          EXPECT_EQ(!outcome.ok(), taken) << what;
          if (outcome.ok()) {
            // Copied before the erase, which ends the iterator's life. The erase must also come
            // before the insert: when both names fold alike, the other order would delete the
            // renamed file. The flags move with it.
            ModelFile file = existing->second;
            model.erase(existing);
            model[folded(to)] = file;
          }
          break;
        }
        default: {
          if (!present) continue;
          bool hide = std::uniform_int_distribution<int>(0, 1)(random) == 1;
          bool guard = std::uniform_int_distribution<int>(0, 2)(random) == 0;
          what = "attr " + name;
          set_file_flags(image.disk(), index_of(image.disk(), name), hide, guard);
          existing->second.hidden = hide;
          existing->second.is_protected = guard;
          break;
        }
      }
      if (!outcome.ok()) {
        ++refused;
        ASSERT_EQ(image.bytes(), before) << what << " was refused but changed the image";
      }
      expect_matches_model(image.disk(), model, "step " + std::to_string(step) + ", " + what);
      // Without this the loop would run on after a mismatch and bury the first bad step under
      // later ones.
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(refused, 20) << "the sequence should meet refusals of every kind";
  }
}

}  // namespace
