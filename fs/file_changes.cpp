// Storing, erasing, renaming and flagging files, and new disks: whole changes or none.
#include "fs/file_changes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "fs/allocation.h"
#include "fs/foreign_files.h"
#include "fs/subdirectories.h"

std::optional<std::string> type_refused_for_store(std::uint8_t type) {
  if (is_foreign_type(type))
    return "type " + std::to_string(type) +
           " is one of the other computer's, whose files keep their length and addresses "
           "elsewhere: such a file is copied whole from an image, not stored from bytes";
  if (is_directory_type(type)) return std::string("type 21 is a directory, which holds no data");
  return std::nullopt;
}

namespace {

// The entries a replacing store has erased, with their former bytes, so that a store that
// fails after them can put them back.
struct ErasedEntries {
  std::vector<std::pair<int, EntryBytes>> saved;

  void restore(DiskImage& disk) const {
    for (const auto& [index, bytes] : saved)
      std::ranges::copy(bytes, directory_slot(disk, index).begin());
  }
};

bool is_protected(EntryView entry) {
  return (entry_status(entry) & kStatusProtected) != 0;
}

void clear_entry_file(DirectoryEntry entry) {
  set_entry_status(entry, kStatusFree);
  std::ranges::fill(entry_map(entry), std::uint8_t{0});
}

bool address_in_range(std::optional<std::uint32_t> address) {
  return !address || (*address >= kLowestAddress && *address <= kHighestAddress);
}

Status check_store_options(const StoreOptions& options) {
  if ((options.type & kTypeMask) != options.type || options.type == kStatusFree)
    return fail(ChangeFault::kBadType, "a file type is 1 to 63");
  if (std::optional<std::string> refused = type_refused_for_store(options.type))
    return fail(ChangeFault::kBadType, *refused);
  if (options.type == kTypeScreen &&
      (options.screen_mode < 1 || options.screen_mode > kScreenModes))
    return fail(ChangeFault::kBadType, "a screen mode is 1 to 4");
  if (!address_in_range(options.start) || !address_in_range(options.execute))
    return fail(ChangeFault::kBadAddress, "an address is 16384 to 524287");
  if (options.date && !is_writable_date(*options.date))
    return fail(ChangeFault::kBadDate, "a date is written from 1980 to 2079");
  return {};
}

// Erases every in-use file of the name, for a replacing store; refused for a protected one.
// With a directory to store into, names are compared there, by the tree read before the store
// (erasing a file changes no directory).
Status erase_for_replace(DiskImage& disk, const DosName& name, const StoreOptions& options,
                         const DirectoryTree* tree, ErasedEntries& erased) {
  bool replace = options.replace;
  // Each turn erases one in-use entry, so there are at most as many turns as slots.
  for (int turn = 0; turn <= slot_count(disk); ++turn) {
    std::optional<int> index = tree ? find_name_in_directory(disk, *tree, *options.directory, name)
                                    : find_in_use_name(disk, name);
    if (!index) return {};
    DirectoryEntry entry = directory_slot(disk, *index);
    if (!replace)
      return fail(ChangeFault::kNameTaken,
                  tree && *options.directory >= 0
                      ? "a file of this name is in that directory; --replace replaces it"
                      : "a file of this name is on the disk; --replace replaces it");
    if (is_directory_type(entry_type(entry)))
      return fail(ChangeFault::kNameTaken, "a directory has this name; a file cannot replace it");
    if (is_protected(entry))
      return fail(ChangeFault::kProtected, "the file to be replaced is protected");
    EntryBytes bytes;
    std::ranges::copy(entry, bytes.begin());
    erased.saved.emplace_back(*index, bytes);
    clear_entry_file(entry);
  }
  return {};
}

// What a store with options other than the defaults writes over S's entry and header.
void apply_store_options(DirectoryEntry entry, std::span<std::uint8_t> header,
                         const StoreOptions& options) {
  if (options.type != kTypeCode) {
    set_entry_status(entry, options.type);
    set_header_type(header, options.type);
    std::span<std::uint8_t, kEntryTypeInfoSize> type_info = entry_type_info(entry);
    std::ranges::fill(type_info, std::uint8_t{0});
    if (options.type == kTypeScreen) type_info[0] = static_cast<std::uint8_t>(options.screen_mode - 1);
  }
  if (options.start) {
    set_entry_start(entry, *options.start);
    set_header_start(header, *options.start);
  }
  if (options.execute) set_entry_execute(entry, *options.execute);
  if (options.date) set_entry_date(entry, *options.date);
}

// Byte 254 of the file in `slot`: the number of the directory at slot `directory`, which then
// holds it.
void put_into_directory(DiskImage& disk, int slot, int directory) {
  DirectoryEntry entry = directory_slot(disk, slot);
  std::uint8_t number = number_of_directory(disk, directory);
  if (entry_parent_directory(entry) != number) set_entry_parent_directory(entry, number);
}

// Byte 254 of a stored file: the number of the directory it goes into. For the top level the
// byte stays as the slot left it (as S leaves it) unless it names a directory that is there
// (in the tree read before the store; the new file is no directory), which would hold it.
void place_stored_file(DiskImage& disk, int slot, int directory, const DirectoryTree& tree) {
  if (directory >= 0) {
    put_into_directory(disk, slot, directory);
    return;
  }
  DirectoryEntry entry = directory_slot(disk, slot);
  std::uint8_t now = entry_parent_directory(entry);
  if (now == kTopLevel || now == kTopLevelToo) return;
  if (tree.by_number[now] >= 0) set_entry_parent_directory(entry, kTopLevel);
}

}  // namespace

std::optional<int> find_in_use_name(const DiskImage& disk, const DosName& name,
                                    std::optional<int> except) {
  std::optional<int> found;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    if (index != except && entry_status(entry) != kStatusFree &&
        name_matches(entry_name(entry), name))
      found = index;
    return !found;
  });
  return found;
}

Result<int> store_new_file(DiskImage& disk, const DosName& name,
                           std::span<const std::uint8_t> data, const StoreOptions& options) {
  if (Status bad = check_store_options(options); !bad) return std::move(bad).failure();
  ErasedEntries erased;
  if (options.directory && *options.directory >= 0 &&
      (*options.directory >= slot_count(disk) ||
       entry_status(directory_slot(disk, *options.directory)) == kStatusFree ||
       !is_directory_type(entry_type(directory_slot(disk, *options.directory)))))
    return fail(ChangeFault::kNoSuchDirectory, "no such directory");
  // The tree is read once, before anything changes: the files a store erases to replace are no
  // directories, and neither is the file it stores, so no directory's number or place moves.
  std::optional<DirectoryTree> tree;
  if (options.directory) tree = read_directory_tree(std::as_const(disk));
  if (options.directory && *options.directory >= 0)
    if (std::optional<std::string> refused = holding_refused(disk, *tree, *options.directory))
      return fail(ChangeFault::kNoSuchDirectory, *refused);
  if (Status taken = erase_for_replace(disk, name, options, tree ? &*tree : nullptr, erased);
      !taken) {
    erased.restore(disk);
    return std::move(taken).failure();
  }
  std::optional<int> slot = first_free_slot(disk);
  if (!slot) {
    erased.restore(disk);
    return fail(ChangeFault::kDirectoryFull, "the directory is full");
  }
  SectorMap used = used_sector_map(disk);
  std::optional<SectorList> sectors;
  if (file_fits(data.size(), free_sector_count(used)))
    sectors = allocate_sectors(used, file_sector_count(data.size()));
  if (!sectors) {
    erased.restore(disk);
    return fail(ChangeFault::kNoRoom,
                "not enough space: " + std::to_string(data.size()) + " bytes need " +
                    std::to_string(file_sector_count(data.size())) + " sectors, " +
                    std::to_string(free_sector_count(used)) + " are free");
  }
  write_new_file(disk, *slot, name, data, *sectors);
  apply_store_options(directory_slot(disk, *slot),
                      sector_bytes(disk, sectors->front().first, sectors->front().second),
                      options);
  if (options.directory) place_stored_file(disk, *slot, *options.directory, *tree);
  disk.unsaved = true;
  return *slot;
}

Status store_file(DiskImage& disk, const DosName& name, std::span<const std::uint8_t> data,
                  const StoreOptions& options) {
  Result<int> stored = store_new_file(disk, name, data, options);
  if (!stored) return std::move(stored).failure();
  return {};
}

void place_copied_file(DiskImage& disk, int slot, int directory) {
  DirectoryEntry entry = directory_slot(disk, slot);
  if (!lies_in_tree(entry_type(entry))) return;
  if (directory >= 0) {
    put_into_directory(disk, slot, directory);
    return;
  }
  std::uint8_t now = entry_parent_directory(entry);
  if (now == kTopLevel || now == kTopLevelToo || directories_refused(disk)) return;
  set_entry_parent_directory(entry, kTopLevel);
  disk.unsaved = true;
}

namespace {

// The erasing that a file and an empty directory share.
Status erase_entry(DiskImage& disk, int index, bool force) {
  DirectoryEntry entry = directory_slot(disk, index);
  if (is_protected(entry) && !force)
    return fail(ChangeFault::kProtected, "the file is protected; -f erases it");
  clear_entry_file(entry);
  disk.unsaved = true;
  return {};
}

}  // namespace

Status erase_file(DiskImage& disk, int index, bool force) {
  EntryView entry = directory_slot(std::as_const(disk), index);
  if (entry_status(entry) != kStatusFree && is_directory_type(entry_type(entry)))
    return fail(ChangeFault::kIsDirectory, "a directory; rmdir removes it when empty");
  return erase_entry(disk, index, force);
}

Status rename_file(DiskImage& disk, int index, const DosName& new_name) {
  // Names are told apart within one directory.
  DirectoryTree tree = read_directory_tree(disk);
  if (find_name_in_directory(disk, tree, tree.parent[static_cast<std::size_t>(index)], new_name, index))
    return fail(ChangeFault::kNameTaken, "another file has the new name");
  set_entry_name(directory_slot(disk, index), new_name);
  disk.unsaved = true;
  return {};
}

void set_file_flags(DiskImage& disk, int index, std::optional<bool> hidden,
                    std::optional<bool> is_protected) {
  DirectoryEntry entry = directory_slot(disk, index);
  std::uint8_t status = entry_status(entry);
  auto set_bit = [&status](std::optional<bool> on, std::uint8_t bit) {
    if (on) status = *on ? (status | bit) : (status & ~bit);
  };
  set_bit(hidden, kStatusHidden);
  set_bit(is_protected, kStatusProtected);
  if (status == entry_status(entry)) return;
  set_entry_status(entry, status);
  disk.unsaved = true;
}

Status make_new_disk(DiskImage& disk, const NewDiskOptions& options) {
  int tracks = options.directory_tracks.value_or(kBaseDirectoryTracks);
  if (tracks < kBaseDirectoryTracks || tracks > kMostMasterDosDirectoryTracks)
    return fail(ChangeFault::kBadDirectory, "a directory has 4 to 39 tracks");
  if (options.label && (options.label->empty() || options.label->size() > kDiskNameSize ||
                        options.label->front() == 0 || options.label->front() == 255 ||
                        options.label->front() == kNoLabelMark))
    return fail(ChangeFault::kBadLabel,
                "a label has 1 to 10 bytes and does not start with \\x00, \\xFF or * (which read "
                "as none)");
  // memset, not a loop of byte stores, which the fuzzing build's coverage hooks would make slow.
  std::memset(image_bytes(disk).data(), 0, kImageSize);
  DirectoryEntry first = directory_slot(disk, 0);
  set_entry_kind(first, options.samdos ? kSamdosKind
                                      : static_cast<std::uint8_t>(tracks - kBaseDirectoryTracks));
  if (options.label) {
    set_entry_disk_name(first, *options.label);
  } else if (options.masterdos && !options.samdos) {
    // As MasterDos formats a disk without a label: its mark of none tells the disk is its.
    std::uint8_t mark[kDiskNameSize];
    std::fill_n(mark, kDiskNameSize, std::uint8_t{' '});
    mark[0] = kNoLabelMark;
    set_entry_disk_name(first, mark);
  }
  disk.loaded = true;
  disk.unsaved = true;
  return {};
}

Result<int> make_directory(DiskImage& disk, const DosName& name, int parent) {
  if (std::optional<std::string> refused = directories_refused(disk))
    return fail(ChangeFault::kBadDirectory, *refused);
  DirectoryTree tree = read_directory_tree(disk);
  if (std::optional<std::string> refused = holding_refused(disk, tree, parent))
    return fail(ChangeFault::kNoSuchDirectory, *refused);
  if (find_name_in_directory(disk, tree, parent, name))
    return fail(ChangeFault::kNameTaken, "a file of that name is there already");
  std::optional<std::uint8_t> number = free_directory_number(disk);
  if (!number)
    return fail(ChangeFault::kDirectoryFull, "every directory number, 1 to 254, is in use");
  std::optional<int> slot = first_free_slot(disk);
  if (!slot) return fail(ChangeFault::kDirectoryFull, "the directory is full");
  DirectoryEntry entry = directory_slot(disk, *slot);
  // The first slot also holds the disk's own bytes (its label and system area), which stay;
  // any other slot is cleared of what an erased file left there.
  EntryBytes kept{};
  if (*slot == 0) std::ranges::copy(entry, kept.begin());
  std::ranges::fill(entry, std::uint8_t{0});
  if (*slot == 0) {
    std::copy(kept.begin() + kEntryDiskName, kept.begin() + kEntryDiskName + kDiskNameSize,
              entry.begin() + kEntryDiskName);
    std::copy(kept.begin() + kEntrySystemArea, kept.end(), entry.begin() + kEntrySystemArea);
  }
  set_entry_status(entry, kTypeDirectory);
  set_entry_name(entry, name);
  set_entry_first_sector(entry, kDirectoryPlaceholderTrack, kDirectoryPlaceholderSector);
  set_entry_directory_number(entry, *number);
  set_entry_parent_directory(entry, number_of_directory(disk, parent));
  disk.unsaved = true;
  return *slot;
}

Status remove_directory(DiskImage& disk, int index, bool force) {
  if (std::optional<std::string> refused = directories_refused(disk))
    return fail(ChangeFault::kBadDirectory, *refused);
  DirectoryTree tree = read_directory_tree(disk);
  bool empty = true;
  each_directory_slot(disk, [&](EntryView entry, int slot) {
    if (entry_status(entry) != kStatusFree && tree.parent[static_cast<std::size_t>(slot)] == index)
      empty = false;
    return empty;
  });
  if (!empty) return fail(ChangeFault::kNotEmpty, "the directory is not empty");
  return erase_entry(disk, index, force);
}
