// The fuzz target of each single change: the changes behind put, then one of rm, mv and attr,
// and then undelete, on a damaged image as the one-shot commands read it. The image before
// each change is kept in a copy, which the properties need:
//   - a change that is refused leaves every byte of the image as it was;
//   - a put that completes can be read back whole under its name;
//   - rm changes only the status byte and the map of its entry, mv only the name (and leaves
//     no two files of that name), attr only the flag bits;
//   - the first erased entry that undelete accepts comes back with no error of its own;
//   - mkdir makes a directory that the tree places where asked, with a number of its own, and
//     rmdir of a directory that holds a file is refused with every byte as it was.
// The input's last byte chooses the change and its options.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "fs/check.h"
#include "fs/file_changes.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fs/repair.h"
#include "fs/subdirectories.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

std::size_t entry_offset(DiskImage& disk, int index) {
  return static_cast<std::size_t>(directory_slot(disk, index).data() - disk.bytes.get());
}

// Whether the image differs from before only within bytes from to to of one entry.
bool only_entry_bytes_changed(const std::vector<std::uint8_t>& before, DiskImage& disk, int index,
                              std::size_t from, std::size_t to) {
  std::size_t first = entry_offset(disk, index) + from;
  std::size_t last = entry_offset(disk, index) + to;
  return std::memcmp(before.data(), disk.bytes.get(), first) == 0 &&
         std::memcmp(before.data() + last, disk.bytes.get() + last, kImageSize - last) == 0;
}

void expect_unchanged(const std::vector<std::uint8_t>& before, DiskImage& disk, const char* what) {
  if (std::memcmp(before.data(), disk.bytes.get(), kImageSize) != 0) fail(what);
}

void check_put(FuzzCase& fuzz, std::vector<std::uint8_t>& before, std::uint8_t choice) {
  DiskImage& disk = fuzz.disk;
  std::memcpy(before.data(), disk.bytes.get(), kImageSize);
  StoreOptions options;
  options.replace = (choice & 1) != 0;
  if ((choice & 2) != 0) options.start = 16384u + choice * 1000u;
  if (!store_file(disk, fuzz.store_name, fuzz.host_file, options)) {
    expect_unchanged(before, disk, "put refused, yet the image changed");
  } else {
    std::optional<int> slot = find_in_use_name(disk, fuzz.store_name);
    if (!slot) fail("put completed, yet no file has its name");
    if (read_file_data(disk, directory_slot(disk, *slot)) != fuzz.host_file)
      fail("put completed, yet its file reads back otherwise");
  }
}

// rm, mv or attr of the file the input names.
void check_entry_change(FuzzCase& fuzz, std::vector<std::uint8_t>& before, std::uint8_t choice) {
  DiskImage& disk = fuzz.disk;
  std::optional<int> target = find_in_use_name(disk, fuzz.load_name);
  if (!target) return;
  std::memcpy(before.data(), disk.bytes.get(), kImageSize);
  int index = *target;
  switch (choice % 3) {
    case 0:
      if (!erase_file(disk, index, (choice & 4) != 0))
        expect_unchanged(before, disk, "rm refused, yet the image changed");
      else if (!only_entry_bytes_changed(before, disk, index, kEntryStatus,
                                         kEntrySectorMap + kSectorMapSize) ||
               std::memcmp(before.data() + entry_offset(disk, index) + kEntryName,
                           directory_slot(disk, index).data() + kEntryName,
                           kEntrySectorMap - kEntryName) != 0)
        fail("rm changed more than the status byte and the map");
      break;
    case 1:
      if (!rename_file(disk, index, fuzz.store_name))
        expect_unchanged(before, disk, "mv refused, yet the image changed");
      else if (!only_entry_bytes_changed(before, disk, index, kEntryName,
                                         kEntryName + kEntryNameSize) ||
               [&] {
                 DirectoryTree tree = read_directory_tree(disk);
                 return find_name_in_directory(disk, tree, tree.parent[static_cast<std::size_t>(index)],
                                               fuzz.store_name, index)
                     .has_value();
               }())
        fail("mv changed more than the name, or two files now share it");
      break;
    default:
      set_file_flags(disk, index, (choice & 4) != 0, (choice & 8) != 0);
      if (!only_entry_bytes_changed(before, disk, index, kEntryStatus, kEntryStatus + 1) ||
          (before[entry_offset(disk, index)] & kTypeMask) !=
              (entry_status(directory_slot(disk, index)) & kTypeMask))
        fail("attr changed more than the flag bits");
      break;
  }
}

// mkdir inside the directory the input names (or at the top level), then rmdir of the
// directory that holds the file the input names.
void check_directories(FuzzCase& fuzz, std::vector<std::uint8_t>& before) {
  DiskImage& disk = fuzz.disk;
  DirectoryTree tree = read_directory_tree(disk);
  std::optional<int> named = find_in_use_name(disk, fuzz.load_name);
  int parent = named && is_directory_type(entry_type(directory_slot(disk, *named))) ? *named : -1;
  std::memcpy(before.data(), disk.bytes.get(), kImageSize);
  Result<int> made = make_directory(disk, fuzz.store_name, parent);
  if (!made) {
    expect_unchanged(before, disk, "mkdir refused, yet the image changed");
  } else {
    tree = read_directory_tree(disk);
    if (tree.parent[static_cast<std::size_t>(*made)] != parent)
      fail("mkdir made a directory that lies elsewhere");
    for (const TreeFault& fault : tree.faults)
      if (fault.index == *made) fail("mkdir made a directory with a fault of its own");
  }
  named = find_in_use_name(disk, fuzz.load_name);
  if (!named) return;
  int holder = tree.parent[static_cast<std::size_t>(*named)];
  if (holder < 0) return;
  std::memcpy(before.data(), disk.bytes.get(), kImageSize);
  if (remove_directory(disk, holder, true)) fail("rmdir removed a directory that holds a file");
  expect_unchanged(before, disk, "rmdir refused, yet the image changed");
}

void check_undelete(DiskImage& disk) {
  std::vector<int> owners = sector_owners(disk);
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index) || !is_erased_entry(directory_slot(disk, index)) ||
        undelete_refusal(disk, index, owners))
      continue;
    undelete_file(disk, index, owners);
    for (const Finding& finding : check_image(disk))
      if (finding.index == index && finding.severity == Severity::kError)
        fail("undelete brought back a damaged file");
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> before(kImageSize);
  FuzzCase& fuzz = decoded_case({data, size}, true);
  fuzz.disk.recognise_bdos = true;  // as the commands read every image
  std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  check_put(fuzz, before, choice);
  check_entry_change(fuzz, before, choice);
  check_directories(fuzz, before);
  check_undelete(fuzz.disk);
  return 0;
}
