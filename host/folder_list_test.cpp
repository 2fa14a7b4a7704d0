// The entries of a host folder: sorted, with their kinds, links never taken for what they name.
#include "host/folder_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_file.h"
#include "tests/test_support.h"

namespace {

// Checks folder_entries against real temporary folders. One test compares the full list of names
// and kinds, and the other checks the failure's reason and system error.
TEST(FolderEntries, sorted_by_name_with_kinds_and_links_as_other) {
  TempDir dir;
  // Created out of order, so that the expected list cannot come merely from the order of creation.
  write_file(dir.file("b.dsk"), std::string("b"));
  write_file(dir.file("a.dsk"), std::string("a"));
  std::filesystem::create_directory(dir.path() / "sub");
  // One link names a folder and one a regular file, since either would show its target's kind if
  // links were followed.
  std::filesystem::create_directory_symlink(dir.path() / "sub", dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "a.dsk", dir.path() / "c.dsk");
  Result<std::vector<FolderEntry>> entries = folder_entries(dir.path().string());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 5u);
  // Pairs compare and print as a whole, which FolderEntry, having no equality of its own, does
  // not.
  std::vector<std::pair<std::string, FolderEntry::Kind>> seen;
  for (const FolderEntry& entry : *entries) seen.emplace_back(entry.name, entry.kind);
  using Kind = FolderEntry::Kind;
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, Kind>>{{"a.dsk", Kind::kFile},
                                                           {"b.dsk", Kind::kFile},
                                                           {"c.dsk", Kind::kOther},
                                                           {"link", Kind::kOther},
                                                           {"sub", Kind::kFolder}}));
}

TEST(FolderEntries, a_missing_folder_or_a_file_cannot_be_opened) {
  TempDir dir;
  write_file(dir.file("file"), std::string("x"));
  // The two paths fail for different causes, nothing there and not a folder, yet share one reason;
  // only the system error tells them apart.
  for (const std::string& path : {dir.file("missing"), dir.file("file")}) {
    Result<std::vector<FolderEntry>> entries = folder_entries(path);
    ASSERT_FALSE(entries) << path;
    EXPECT_EQ(entries.failure().reason_as<HostReason>(), HostReason::kCannotOpen);
    EXPECT_NE(entries.failure().system_error, 0);
  }
}

}  // namespace
