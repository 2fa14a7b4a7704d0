// File information from directory entries.
#include "fs/file_info.h"

#include <algorithm>

#include "fs/file_content.h"
#include "fs/foreign_files.h"
#include "fs/subdirectories.h"

namespace {

// Calls visit(index, slot) for every slot of the directory in order, passing over the two
// of track 4 sector 1 on a long directory; stops when visit returns false.
template <typename Visit>
void each_slot(const DiskImage& disk, Visit visit) {
  int slot = 0;
  each_directory_slot(disk, [&](EntryView, int index) { return visit(index, slot++); });
}

}  // namespace

const char* known_type_name(std::uint8_t type) {
  switch (type) {
    case 1: return "ZX BASIC";
    case 2: return "ZX DATA ()";
    case 3: return "ZX DATA $()";
    case 4: return "ZX CODE";
    case 5: return "ZX SNP 48K";
    case 6: return "ZX MDRV";
    case 7: return "ZX SCREEN$";
    case 8: return "SPECIAL";
    case 9: return "ZX SNP 128K";
    case 10: return "OPENTYPE";
    case 11: return "ZX EXECUTE";
    case 12: return "DIR";
    case 13: return "CREATE";
    case kTypeBasic: return "BASIC";
    case kTypeNumberArray: return "NUMBER ARRAY";
    case kTypeStringArray: return "STRING ARRAY";
    case kTypeCode: return "CODE";
    case kTypeScreen: return "SCREEN$";
    case kTypeDirectory: return "DIR";
    default: return nullptr;
  }
}

std::string type_name(std::uint8_t type) {
  const char* known = known_type_name(type);
  return known ? known : "TYPE " + std::to_string(type);
}

FileInfo file_info(const DiskImage& disk, int index, int slot) {
  return file_info(directory_slot(disk, index), index, slot);
}

FileInfo file_info(EntryView entry, int index, int slot) {
  FileInfo info;
  info.slot = slot;
  info.index = index;
  std::ranges::copy(entry_name(entry), info.name.begin());
  std::uint8_t status = entry_status(entry);
  info.type = entry_type(entry);
  info.hidden = (status & kStatusHidden) != 0;
  info.is_protected = (status & kStatusProtected) != 0;
  info.erased = status == kStatusFree;
  info.length = entry_length(entry);
  info.sectors = entry_sector_count(entry);
  info.start = entry_start_address(entry);
  info.execute = entry_execute(entry);
  info.date = entry_date(entry);
  info.basic = basic_lengths(entry);
  info.compressed = listed_save_mode(entry);
  if (is_foreign_type(info.type)) {
    // The other computer keeps these in bytes 210 to 219, and has no date of saving.
    ForeignFields fields = foreign_fields(entry);
    info.length = fields.length;
    info.start = fields.start;
    info.execute = fields.execute;
    info.date = std::nullopt;
  }
  if (is_directory_type(info.type) && !info.erased) {
    // A directory has no bytes and no addresses, whatever its length and address bytes hold.
    info.length = 0;
    info.start = std::nullopt;
    info.execute = {};
  }
  if (info.start && *info.start < 0) info.start = std::nullopt;
  if (info.execute.address && *info.execute.address < 0) info.execute.address = std::nullopt;
  return info;
}

namespace {

void place_in_tree(const DiskImage& disk, const DirectoryTree& tree, FileInfo& info) {
  info.directories.clear();
  info.parent = tree.parent[static_cast<std::size_t>(info.index)];
  if (info.parent < 0) return;  // the top level: most files of most disks
  for (int above : holding_directories(tree, info.index)) {
    DosName name;
    std::ranges::copy(entry_name(directory_slot(disk, above)), name.begin());
    info.directories.push_back(name);
  }
}

}  // namespace

void place_files(const DiskImage& disk, std::vector<FileInfo>& files) {
  if (files.empty()) return;
  DirectoryTree tree = read_directory_tree(disk);
  for (FileInfo& file : files) place_in_tree(disk, tree, file);
}

std::vector<FileInfo> list_files(const DiskImage& disk, bool include_erased) {
  std::vector<FileInfo> files;
  DirectoryTree tree = read_directory_tree(disk);
  each_slot(disk, [&](int index, int slot) {
    EntryView entry = directory_slot(disk, index);
    if (is_end_of_directory(entry)) return false;
    if (entry_status(entry) != kStatusFree || include_erased) {
      files.push_back(file_info(disk, index, slot));
      place_in_tree(disk, tree, files.back());
    }
    return true;
  });
  return files;
}

std::vector<FileInfo> find_files(const DiskImage& disk, std::string_view pattern, bool erased) {
  DirectoryTree tree = read_directory_tree(disk);
  std::vector<std::string> parts = path_parts(pattern);
  std::vector<int> indexes = match_path(disk, tree, parts, erased);
  if (indexes.empty() && parts.size() > 1) {
    // No such path: a name with a '/' of its own at the top level, typed as it reads.
    std::string whole = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) whole += "/" + parts[i];
    if (whole.size() <= kEntryNameSize)
      indexes = match_path(disk, tree, std::vector<std::string>{whole}, erased);
  }
  // Slots are counted as the directory walk counts them.
  std::vector<FileInfo> files;
  std::size_t next = 0;
  int slot = 0;
  each_directory_slot(disk, [&](EntryView, int index) {
    if (next == indexes.size()) return false;
    if (indexes[next] == index) {
      files.push_back(file_info(disk, index, slot));
      place_in_tree(disk, tree, files.back());
      ++next;
    }
    ++slot;
    return true;
  });
  return files;
}
