// The tree of MasterDos subdirectories, read once from the whole directory.
#include "fs/subdirectories.h"

#include <algorithm>

#include "fs/allocation.h"

namespace {

// One place for each value a byte can have, so a directory number read from the disk can index
// these tables without a range test.
constexpr int kNumbers = 256;

// Besides the numbers 1 to 254 a byte can hold 0 and 255, and both mean the top level.
bool is_top_level_number(std::uint8_t number) {
  return number == kTopLevel || number == kTopLevelToo;
}

}  // namespace

bool is_directory_type(std::uint8_t type) { return type == kTypeDirectory; }

// Types below the first native one keep no directory number that counts: read_directory_tree
// leaves such files, when in use, at the top level.
bool lies_in_tree(std::uint8_t type) { return type >= kFirstNativeType; }

// Erasing clears the type, so a directory is known by what remains: no sectors, the placeholder
// address and an empty map. All of these must hold, or the entry is taken for a file.
bool is_erased_directory(EntryView entry) {
  return is_erased_entry(entry) && entry_sector_count(entry) == 0 &&
         entry_first_track(entry) == kDirectoryPlaceholderTrack &&
         entry_first_sector_number(entry) == kDirectoryPlaceholderSector &&
         std::ranges::all_of(entry_map(entry), [](std::uint8_t byte) { return byte == 0; });
}

// Goes over the slots twice and then over the directories. In the result a parent of -1 is the top
// level, and -1 in `by_number` is a number that no directory holds. Faults are collected as they
// are met and do not stop the reading; a faulty entry is placed at the top level or left out of
// `by_number`.
DirectoryTree read_directory_tree(const DiskImage& disk) {
  DirectoryTree tree;
  tree.parent.assign(static_cast<std::size_t>(slot_count(disk)), -1);
  tree.by_number.assign(kNumbers, -1);
  // A disk that only SAMDOS reads, or a BDOS disk, has no directories: every entry lies at the
  // top level, whatever its byte 254 holds.
  if (directories_refused(disk)) return tree;
  // The directories and their numbers first, then where every entry lies.
  std::vector<int> directories;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    if (entry_status(entry) == kStatusFree || !is_directory_type(entry_type(entry))) return true;
    // A directory with a bad or repeated number is still listed, since it too has a parent and may
    // be part of a loop.
    directories.push_back(index);
    // The first directory met keeps a number. If slots 3 and 8 both have number 5, then 5 leads to
    // slot 3 and slot 8 gets a fault that names slot 3.
    std::uint8_t number = entry_directory_number(entry);
    if (is_top_level_number(number))
      tree.faults.push_back({TreeFaultKind::kNumberOutOfRange, index, number, std::nullopt});
    else if (int& owner = tree.by_number[number]; owner >= 0)
      tree.faults.push_back({TreeFaultKind::kDuplicateNumber, index, number, owner});
    else
      owner = index;
    return true;
  });
  // Needs the numbers complete, because an entry may come earlier in the directory than the one
  // that holds it.
  each_directory_slot(disk, [&](EntryView entry, int index) {
    bool in_use = entry_status(entry) != kStatusFree;
    // Erased entries are placed as well, so that undelete can look for a name clash where the file
    // lay and match_path can find erased files by path.
    if (!in_use && !is_erased_entry(entry)) return true;
    if (!lies_in_tree(entry_type(entry)) && in_use) return true;
    std::uint8_t number = entry_parent_directory(entry);
    if (is_top_level_number(number)) return true;
    // A directory that gives its own number as its parent's is read at the top level without a
    // fault, and so is not later reported as a loop of one.
    if (in_use && is_directory_type(entry_type(entry)) && number == entry_directory_number(entry))
      return true;
    int holder = tree.by_number[number];
    if (holder < 0) {
      // An erased entry whose directory is gone is no fault of the disk; it just stays at the top
      // level.
      if (in_use) tree.faults.push_back({TreeFaultKind::kMissingDirectory, index, number, std::nullopt});
      return true;
    }
    if (holder != index) tree.parent[static_cast<std::size_t>(index)] = holder;
    return true;
  });
  // Loops among the directories: each walk upward stops at the top level, at a directory
  // already placed, or back on its own path, which is then a loop. Each directory is walked
  // once, so the time is linear in the directories.
  enum : std::uint8_t { kUnseen, kOnPath, kPlaced };
  std::vector<std::uint8_t> state(tree.parent.size(), kUnseen);
  std::vector<TreeFault> loops;
  for (int start : directories) {
    std::vector<int> path;
    int at = start;
    // Each parent was taken from `by_number`, so the walk passes through in-use directories only
    // and ends at -1, at a placed one, or on its own path.
    while (at >= 0 && state[static_cast<std::size_t>(at)] == kUnseen) {
      state[static_cast<std::size_t>(at)] = kOnPath;
      path.push_back(at);
      at = tree.parent[static_cast<std::size_t>(at)];
    }
    if (at >= 0 && state[static_cast<std::size_t>(at)] == kOnPath) {
      // The loop is the path from `at` on: each of its directories is read at the top level.
      auto first = std::ranges::find(path, at);
      for (auto member = first; member != path.end(); ++member) {
        int number = entry_parent_directory(directory_slot(disk, *member));
        loops.push_back({TreeFaultKind::kLoop, *member, number, std::nullopt});
      }
      for (auto member = first; member != path.end(); ++member)
        tree.parent[static_cast<std::size_t>(*member)] = -1;
    }
    // The whole path is settled now, with or without a loop, so a later walk that reaches it stops
    // there and reports nothing twice.
    for (int placed : path) state[static_cast<std::size_t>(placed)] = kPlaced;
  }
  tree.faults.insert(tree.faults.end(), loops.begin(), loops.end());
  // The loops were added at the end, so sorting puts all faults in slot order; being stable, it
  // keeps the faults of one slot in the order they were found.
  std::ranges::stable_sort(tree.faults, {}, &TreeFault::index);
  // Only in-use directories have numbers, so an erased entry holds nothing and is on no loop.
  return tree;
}

// Climbs from the entry and then turns the list round, so the outermost directory comes first. A
// file in B, itself in A, gives A, B; an entry at the top level gives an empty list.
std::vector<int> holding_directories(const DirectoryTree& tree, int index) {
  std::vector<int> above;
  // Bounded by the number of slots, though read_directory_tree leaves no loop.
  for (int at = tree.parent[static_cast<std::size_t>(index)];
       at >= 0 && above.size() < tree.parent.size(); at = tree.parent[static_cast<std::size_t>(at)])
    above.push_back(at);
  std::ranges::reverse(above);
  return above;
}

std::uint8_t number_of_directory(const DiskImage& disk, int directory) {
  if (directory < 0) return kTopLevel;
  return entry_directory_number(directory_slot(disk, directory));
}

// Gives only what lies directly in the directory, not what its subdirectories hold; -1 asks for
// the top level.
std::vector<int> directory_contents(const DiskImage& disk, const DirectoryTree& tree, int directory) {
  std::vector<int> held;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    if (entry_status(entry) != kStatusFree && tree.parent[static_cast<std::size_t>(index)] == directory)
      held.push_back(index);
    return true;
  });
  return held;
}

// Gives at least one part, which is empty for an empty pattern. "a/b" makes two parts, while a
// backslash before the slash keeps it as a plain character in one part. A backslash at the very
// end stands for itself.
std::vector<std::string> path_parts(std::string_view pattern) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '/') parts.emplace_back();
    else if (pattern[i] == '\\' && i + 1 < pattern.size()) parts.back().push_back(pattern[++i]);
    else parts.back().push_back(pattern[i]);
  }
  return parts;
}

std::vector<int> match_path(const DiskImage& disk, const DirectoryTree& tree,
                            std::span<const std::string> parts, bool erased) {
  std::vector<int> found;
  if (parts.empty()) return found;
  // The directories reached so far, as a set of slot indexes (-1 the top level).
  std::vector<bool> here(tree.parent.size() + 1, false);
  here[0] = true;  // position 0 stands for the top level, slot i for i + 1
  // Parents are shifted up by one to fit the table, so -1 reads position 0 and a parent in slot 4
  // reads position 5.
  auto holder_here = [&](int index) {
    return here[static_cast<std::size_t>(tree.parent[static_cast<std::size_t>(index)] + 1)];
  };
  for (std::size_t part = 0; part + 1 < parts.size(); ++part) {
    std::vector<bool> next(here.size(), false);
    bool any = false;
    each_directory_slot(disk, [&](EntryView entry, int index) {
      if (entry_status(entry) != kStatusFree && is_directory_type(entry_type(entry)) &&
          holder_here(index) && name_matches_pattern(entry_name(entry), parts[part])) {
        next[static_cast<std::size_t>(index + 1)] = true;
        any = true;
      }
      return true;
    });
    // Once no directory fits, deeper parts cannot match either.
    if (!any) return found;
    here = std::move(next);
  }
  each_directory_slot(disk, [&](EntryView entry, int index) {
    // `erased` changes only what the last part may match; the directories on the way must be in
    // use in both cases.
    bool wanted = erased ? is_erased_entry(entry) : entry_status(entry) != kStatusFree;
    if (wanted && holder_here(index) && name_matches_pattern(entry_name(entry), parts.back()))
      found.push_back(index);
    return true;
  });
  return found;
}

std::optional<int> find_name_in_directory(const DiskImage& disk, const DirectoryTree& tree,
                                          int directory, const DosName& name,
                                          std::optional<int> except) {
  std::optional<int> found;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    if (index != except && entry_status(entry) != kStatusFree &&
        tree.parent[static_cast<std::size_t>(index)] == directory &&
        name_matches(entry_name(entry), name))
      found = index;
    // Returning false ends the walk over the slots, so the first match is the one given. An absent
    // `except` equals no index and so leaves none out.
    return !found;
  });
  return found;
}

std::optional<std::string> directories_refused(const DiskImage& disk) {
  if (entry_kind(first_directory_slot(disk)) == kSamdosKind)
    return "the disk is one that only SAMDOS reads (byte 255 of the first entry is 255), "
           "and SAMDOS has no directories";
  // The BDOS test is made only when the disk is set to be recognised as one; otherwise such a disk
  // is read as having directories.
  if (disk.recognise_bdos && is_bdos_disk(disk)) return "a BDOS disk has no directories";
  return std::nullopt;
}

std::optional<std::string> holding_refused(const DiskImage& disk, const DirectoryTree& tree,
                                           int directory) {
  if (directory < 0) return std::nullopt;
  std::uint8_t number = number_of_directory(disk, directory);
  // A directory can hold entries only if its number leads back to it. A top-level number is not
  // entered in `by_number`, so it falls through to the first message, and a repeated one to the
  // second.
  if (tree.by_number[number] == directory) return std::nullopt;
  if (is_top_level_number(number))
    return "the directory's number, " + std::to_string(number) +
           ", is not from 1 to 254, so nothing can lie in it";
  return "the directory's number, " + std::to_string(number) +
         ", is an earlier directory's too, so nothing can lie in it";
}

std::optional<std::uint8_t> free_directory_number(const DiskImage& disk) {
  std::vector<bool> used(kNumbers, false);
  each_directory_slot(disk, [&](EntryView entry, int) {
    if (entry_status(entry) == kStatusFree) return true;
    if (is_directory_type(entry_type(entry))) used[entry_directory_number(entry)] = true;
    // Numbers named as a parent count as used even when no directory has them; otherwise a new
    // directory would at once take in entries whose own directory is missing.
    if (lies_in_tree(entry_type(entry))) used[entry_parent_directory(entry)] = true;
    return true;
  });
  // The lowest free number is given, or none when all 254 are in use.
  for (int number = kFirstDirectoryNumber; number <= kLastDirectoryNumber; ++number)
    if (!used[static_cast<std::size_t>(number)]) return static_cast<std::uint8_t>(number);
  return std::nullopt;
}
