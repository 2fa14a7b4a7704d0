// The tree of subdirectories: where each entry lies, the tree's faults, and making and
// removing a directory.
#include "fs/subdirectories.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fs/check.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/repair.h"
#include "tests/support/fixture_image.h"

namespace {

std::vector<std::string> codes_of(const std::vector<Finding>& findings) {
  std::vector<std::string> codes;
  for (const Finding& finding : findings) codes.push_back(finding_code_name(finding.code));
  return codes;
}

TEST(Subdirectories, ThePeersDiskHoldsItsFileInItsDirectoryAndChecksClean) {
  for (bool driver : {false, true}) {
    FixtureImage image = subdirectory_image(driver);
    DirectoryTree tree = read_directory_tree(image.disk());
    EXPECT_EQ(tree.parent[0], -1);
    EXPECT_EQ(tree.parent[1], 0);
    EXPECT_TRUE(tree.faults.empty());
    std::vector<Finding> findings = check_image(image.disk());
    EXPECT_FALSE(has_problems(findings)) << (findings.empty() ? "" : finding_code_name(findings[0].code));
    // Repair finds nothing to mend, and so changes nothing.
    Bytes before = image.bytes();
    EXPECT_TRUE(repair_image(image.disk()).empty());
    EXPECT_TRUE(image.bytes() == before);
    std::vector<FileInfo> files = list_files(image.disk(), false);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files[0].start);
    EXPECT_FALSE(files[0].execute.address);
    ASSERT_EQ(files[1].directories.size(), 1u);
    EXPECT_EQ(find_files(image.disk(), "code").size(), 0u);
    EXPECT_EQ(find_files(image.disk(), "SUBDIR/CODE").size(), 1u);
    EXPECT_EQ(find_files(image.disk(), "*").size(), 1u);
    EXPECT_EQ(find_files(image.disk(), "s*/?ode").size(), 1u);
  }
}

TEST(Subdirectories, FaultsOfTheTreeAreFoundAndTheirFilesListedAtTheTop) {
  // a (1) holds b (2), which holds c (3); d (4) and e (5) hold each other; f has a number
  // that g has too; h's number is 0; "orphan" names directory 9; "deep" lies in c.
  FixtureImage image;
  add_directory_entry(image, 0, "a", 1, 0);
  add_directory_entry(image, 1, "b", 2, 1);
  add_directory_entry(image, 2, "c", 3, 2);
  add_directory_entry(image, 3, "d", 4, 5);
  add_directory_entry(image, 4, "e", 5, 4);
  add_directory_entry(image, 5, "f", 6, 0);
  add_directory_entry(image, 6, "g", 6, 0);
  add_directory_entry(image, 7, "h", 0, 0);
  image.add_file(8, "orphan", pattern_bytes(10, 1), FixtureImage::data_sectors(1));
  image.slot(8)[kEntryParentDirectory] = 9;
  image.add_file(9, "deep", pattern_bytes(10, 2), FixtureImage::data_sectors(1, 1));
  image.slot(9)[kEntryParentDirectory] = 3;
  // A directory that claims a sector it does not own.
  add_directory_entry(image, 10, "greedy", 7, 0);
  image.set_map_bit(10, {4, 3}, true);
  Bytes before = image.bytes();

  DirectoryTree tree = read_directory_tree(image.disk());
  EXPECT_EQ(holding_directories(tree, 9), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(tree.parent[3], -1);
  EXPECT_EQ(tree.parent[4], -1);
  EXPECT_EQ(tree.parent[8], -1);
  std::vector<Finding> findings = check_image(image.disk());
  EXPECT_EQ(codes_of(findings),
            (std::vector<std::string>{"free_space_differs", "directory_loop", "directory_loop",
                                      "directory_number_twice",
                                      "directory_number_invalid", "directory_missing",
                                      "directory_claims_sectors"}));
  for (const Finding& finding : findings) {
    EXPECT_EQ(finding.severity, Severity::kWarning) << finding_code_name(finding.code);
    for (const MessagePart& part : finding.message)
      if (auto* text = std::get_if<std::string>(&part)) {
        EXPECT_EQ(text->find("erase"), std::string::npos) << *text;
      }
  }
  EXPECT_EQ(find_files(image.disk(), "a/b/c/deep").size(), 1u);
  EXPECT_EQ(find_files(image.disk(), "orphan").size(), 1u);
  EXPECT_EQ(find_files(image.disk(), "d").size(), 1u);
  // Nothing is mended by guessing, and reading changed nothing.
  repair_image(image.disk());
  EXPECT_TRUE(image.bytes() == before);
  // Nothing goes into a directory without a number of its own: it would lie elsewhere.
  EXPECT_FALSE(make_directory(image.disk(), *padded_name("x"), 6));
  EXPECT_FALSE(store_file(image.disk(), *padded_name("x"), pattern_bytes(5, 1),
                          StoreOptions{.directory = 7}));
  EXPECT_TRUE(image.bytes() == before);
  EXPECT_TRUE(make_directory(image.disk(), *padded_name("x"), 5));
}

TEST(Subdirectories, MakeAndRemoveKeepNamesApartAndRefuseWhatCannotBe) {
  FixtureImage image;
  Result<int> top = make_directory(image.disk(), *padded_name("games"), -1);
  ASSERT_TRUE(top);
  Result<int> inner = make_directory(image.disk(), *padded_name("old"), *top);
  ASSERT_TRUE(inner);
  EXPECT_EQ(entry_directory_number(directory_slot(image.disk(), *top)), 1);
  EXPECT_EQ(entry_parent_directory(directory_slot(image.disk(), *inner)), 1);
  EXPECT_EQ(entry_first_track(directory_slot(image.disk(), *inner)), 0);
  EXPECT_EQ(entry_first_sector_number(directory_slot(image.disk(), *inner)), 1);
  // The same name is taken in one directory, free in another.
  EXPECT_FALSE(make_directory(image.disk(), *padded_name("OLD"), *top));
  StoreOptions into_old{.directory = *inner};
  ASSERT_TRUE(store_file(image.disk(), *padded_name("old"), pattern_bytes(100, 3), into_old));
  ASSERT_TRUE(store_file(image.disk(), *padded_name("old"), pattern_bytes(100, 3), StoreOptions{.directory = -1}));
  // A file never replaces a directory.
  StoreOptions replace{.replace = true, .directory = *top};
  EXPECT_FALSE(store_file(image.disk(), *padded_name("old"), pattern_bytes(9, 1), replace));
  EXPECT_FALSE(check_image(image.disk()).size());

  Bytes before = image.bytes();
  Status refused = remove_directory(image.disk(), *inner, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().reason_as<ChangeFault>(), ChangeFault::kNotEmpty);
  EXPECT_TRUE(image.bytes() == before);
  // Erasing is for files: a directory is refused whether it holds files or not, and stays.
  Result<int> empty = make_directory(image.disk(), *padded_name("empty"), -1);
  ASSERT_TRUE(empty);
  before = image.bytes();
  for (int directory : {*top, *inner, *empty}) {
    Status erased = erase_file(image.disk(), directory, true);
    ASSERT_FALSE(erased) << directory;
    EXPECT_EQ(erased.failure().reason_as<ChangeFault>(), ChangeFault::kIsDirectory);
  }
  EXPECT_TRUE(image.bytes() == before);
  EXPECT_TRUE(remove_directory(image.disk(), *empty, false));
  EXPECT_TRUE(is_erased_directory(directory_slot(image.disk(), *empty)));

  FixtureImage samdos;
  samdos.set_kind(kSamdosKind);
  Bytes plain = samdos.bytes();
  EXPECT_FALSE(make_directory(samdos.disk(), *padded_name("x"), -1));
  EXPECT_TRUE(samdos.bytes() == plain);
}

TEST(Subdirectories, ADiskOnlySamdosReadsHasNoTree) {
  // SAMDOS knows no directories: what byte 254 holds there places nothing and is no fault.
  FixtureImage image = subdirectory_image();
  image.set_kind(kSamdosKind);
  image.slot(1)[kEntryParentDirectory] = 7;
  DirectoryTree tree = read_directory_tree(image.disk());
  EXPECT_EQ(tree.parent[1], -1);
  EXPECT_TRUE(tree.faults.empty());
  EXPECT_FALSE(has_problems(check_image(image.disk())));
  EXPECT_EQ(find_files(image.disk(), "code").size(), 1u);
}

TEST(Subdirectories, ABadTreeIsReadInTimeLinearInItsSlots) {
  // A long chain of directories each held by the next, closed into one loop, on a directory of
  // 39 tracks: every directory is found in the loop and none is walked twice.
  FixtureImage image;
  image.set_kind(35);
  int count = 0;
  for (int index = 0; index < slot_count(image.disk()) && count < 254; ++index) {
    if (is_data_sector_slot(image.disk(), index)) continue;
    std::uint8_t number = static_cast<std::uint8_t>(count + 1);
    add_directory_entry(image, index, "d" + std::to_string(count), number,
                        static_cast<std::uint8_t>(count + 1 == 254 ? 1 : count + 2));
    ++count;
  }
  DirectoryTree tree = read_directory_tree(image.disk());
  EXPECT_EQ(tree.faults.size(), 254u);
  for (const TreeFault& fault : tree.faults) EXPECT_EQ(fault.kind, TreeFaultKind::kLoop);
  EXPECT_TRUE(std::ranges::all_of(tree.parent, [](int parent) { return parent == -1; }));
}

}  // namespace
