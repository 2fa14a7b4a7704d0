// Host folders read without following a link, and removed whole.
#include "host/host_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "host/host_file.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the folder functions on a real temporary tree that each test needing one builds anew, with
// a FIFO and with links to a file, to a folder and out of the tree. The tests check that links
// below the named folder are reported and not followed, that refusals carry the right reason and
// message, and that removal stays inside the tree. Listings are compared as maps by name, since
// the host may list entries in any order; a failed listing becomes an empty map and so fails the
// comparison.
std::map<std::string, HostEntryKind> listed(const Result<std::vector<HostFolderEntry>>& entries) {
  std::map<std::string, HostEntryKind> kinds;
  if (entries)
    for (const HostFolderEntry& entry : *entries) kinds[entry.name] = entry.kind;
  return kinds;
}

// top/ holds: file (3 bytes), sub/inner (2 bytes), fifo, and the links to_file (-> file),
// to_sub (-> sub) and to_outside (-> ../outside, a folder beside top holding secret).
struct Tree {
  TempDir dir;
  // Has to stay below dir: members are initialized in the order they are declared, and this one
  // uses dir.
  std::string top = dir.file("top");
  Tree() {
    fs::create_directories(dir.path() / "top" / "sub");
    fs::create_directories(dir.path() / "outside");
    write_file(dir.file("top/file"), Bytes{1, 2, 3});
    write_file(dir.file("top/sub/inner"), Bytes{4, 5});
    write_file(dir.file("outside/secret"), Bytes{6});
    EXPECT_EQ(mkfifo(dir.file("top/fifo").c_str(), 0600), 0);
    fs::create_symlink("file", dir.path() / "top" / "to_file");
    fs::create_symlink("sub", dir.path() / "top" / "to_sub");
    // A relative target is resolved from the folder that holds the link, so ../outside leads from
    // top to the folder beside it.
    fs::create_symlink("../outside", dir.path() / "top" / "to_outside");
  }
};

TEST(HostFolder, EntriesAreListedWithTheirOwnKindNoLinkFollowed) {
  Tree tree;
  // With no parts, the base folder itself is listed.
  EXPECT_EQ(listed(list_folder_below(tree.top, {})),
            (std::map<std::string, HostEntryKind>{{"file", HostEntryKind::kRegular},
                                                  {"sub", HostEntryKind::kFolder},
                                                  {"fifo", HostEntryKind::kOther},
                                                  {"to_file", HostEntryKind::kLink},
                                                  {"to_sub", HostEntryKind::kLink},
                                                  {"to_outside", HostEntryKind::kLink}}));
  const std::string sub[] = {"sub"};
  EXPECT_EQ(listed(list_folder_below(tree.top, sub)).size(), 1u);
  const std::string through[] = {"to_outside"};
  Result<std::vector<HostFolderEntry>> refused = list_folder_below(tree.top, through);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().reason_as<HostReason>(), HostReason::kLinkOnPath);
  EXPECT_EQ(refused.failure().message, tree.top + "/to_outside");
  EXPECT_EQ(host_path_kind(tree.top + "/to_sub"), HostEntryKind::kFolder);  // as the user names it
  EXPECT_EQ(host_path_kind(tree.top + "/none"), HostEntryKind::kMissing);
}

TEST(HostFolder, OnlyARegularFileIsReadAndNeverThroughALink) {
  Tree tree;
  // The limit of 100 is above the size of every file in the tree, so a refusal for size comes only
  // where a test passes a smaller one.
  auto read = [&](std::vector<std::string> parts, std::uint64_t most = 100) {
    return read_file_below(tree.top, parts, most);
  };
  EXPECT_EQ(*read({"file"}), (Bytes{1, 2, 3}));
  EXPECT_EQ(*read({"sub", "inner"}), (Bytes{4, 5}));
  struct Refused {
    std::vector<std::string> parts;
    HostReason reason;
    std::string message;  // empty: the system's
  };
  // The second case must name the link and not the file behind it, for the walk stops at
  // to_outside before secret is looked for.
  const Refused cases[] = {
      {{"to_file"}, HostReason::kLinkOnPath, tree.top + "/to_file"},
      {{"to_outside", "secret"}, HostReason::kLinkOnPath, tree.top + "/to_outside"},
      {{"fifo"}, HostReason::kNotRegular, "not a regular file"},  // at once, with no writer
      {{"sub"}, HostReason::kNotRegular, "not a regular file"},
      {{"none"}, HostReason::kCannotOpen, ""},
      {{"none", "inner"}, HostReason::kCannotOpen, ""},
  };
  for (const Refused& c : cases) {
    Result<std::vector<std::uint8_t>> got = read(c.parts);
    ASSERT_FALSE(got) << c.parts.back();
    EXPECT_EQ(got.failure().reason_as<HostReason>(), c.reason) << c.parts.back();
    // The system's own text differs between hosts, so for those cases the error number is compared
    // below instead.
    if (!c.message.empty()) {
      EXPECT_EQ(got.failure().message, c.message);
    }
    if (c.reason == HostReason::kCannotOpen) {
      // Holds for a missing file only because open_regular_in restores errno after its second look
      // at the name; for a missing folder the error comes from the walk.
      EXPECT_EQ(got.failure().system_error, ENOENT);
    }
  }
  // The file has 3 bytes and the limit is 2, so it is refused and the message is its length.
  Result<std::vector<std::uint8_t>> large = read({"file"}, 2);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.failure().reason_as<HostReason>(), HostReason::kTooLarge);
  EXPECT_EQ(large.failure().message, "3");
}

TEST(HostFolder, ATreeIsRemovedButNotWhatItsLinksLeadTo) {
  Tree tree;
  EXPECT_TRUE(remove_host_tree(tree.top));
  // symlink_status does not follow a link, so even a dangling link left at this path would count
  // as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.top)));
  EXPECT_EQ(read_file(tree.dir.file("outside/secret")), Bytes{6});
  // Nothing is at the path any more, and removing nothing is a failure, not a success.
  EXPECT_FALSE(remove_host_tree(tree.top));
}

TEST(HostFolder, JoinedPathsUseTheHostsSeparator) {
  EXPECT_EQ(host_joined_path("", "a"), "a");
  // The name is joined as it is, its own separator included.
  EXPECT_EQ(host_joined_path("d", "a/b"), "d/a/b");
  EXPECT_EQ(host_joined_path("d/", "a"), "d/a");
}

}  // namespace
