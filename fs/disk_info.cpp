// Disk-wide figures.
#include "fs/disk_info.h"

#include <algorithm>

#include "fs/allocation.h"
#include "fs/directory.h"
#include "fs/file_content.h"
#include "fs/file_info.h"
#include "fs/foreign_files.h"
#include "fs/subdirectories.h"

namespace {

constexpr std::uint8_t kNoLabel = 255;  // or 0, in the label's first byte

// Whether bytes 210 to 219 of the first entry are the disk's: not under a file of the other
// computer's, which keeps its length and addresses there.
bool has_disk_name_area(const DiskImage& disk) {
  EntryView first = first_directory_slot(disk);
  return entry_status(first) == kStatusFree || !is_foreign_type(entry_type(first));
}

// Whether the first entry holds a label, or MasterDos's mark of none: something only MasterDos
// writes there.
bool has_label_byte(const DiskImage& disk) {
  std::uint8_t first = entry_disk_name(first_directory_slot(disk))[0];
  return first != 0 && first != kNoLabel && has_disk_name_area(disk);
}

bool has_subdirectory(const DiskImage& disk) {
  bool found = false;
  each_directory_slot(disk, [&](EntryView entry, int) {
    // Slots after the end of the directory hold no file the listing shows, nor one unpack
    // keeps: what they hold says nothing of the disk.
    if (is_end_of_directory(entry)) return false;
    found = entry_status(entry) != kStatusFree && is_directory_type(entry_type(entry));
    return !found;
  });
  return found;
}

// The bytes up to the first zero byte.
std::vector<std::uint8_t> up_to_zero(const std::uint8_t* bytes, std::size_t size) {
  std::size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> disk_label(const DiskImage& disk, FileSystem system) {
  if (system == FileSystem::kBdos) {
    std::uint8_t label[kDiskNameSize + kBdosLabelMoreSize];
    EntryView slot = first_directory_slot(disk);
    std::ranges::copy(entry_disk_name(slot), label);
    std::ranges::copy(entry_bdos_label_more(slot), label + kDiskNameSize);
    std::vector<std::uint8_t> text = up_to_zero(label, sizeof label);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // A first byte of zero, as a freshly formatted record has, is no label at all.
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (system == FileSystem::kSamdos || !has_label_byte(disk) ||
      entry_disk_name(first_directory_slot(disk))[0] == kNoLabelMark)
    return std::nullopt;
  return up_to_zero(entry_disk_name(first_directory_slot(disk)).data(), kDiskNameSize);
}

const char* file_system_name(FileSystem system) {
  switch (system) {
    case FileSystem::kSamdos: return "SAMDOS";
    case FileSystem::kBdos: return "BDOS";
    case FileSystem::kSamdosOrMasterDos: return "SAMDOS or MasterDos";
    case FileSystem::kMasterDos: break;
  }
  return "MasterDos";
}

FileSystem file_system(const DiskImage& disk) {
  if (disk.recognise_bdos && is_bdos_disk(disk)) return FileSystem::kBdos;
  std::uint8_t kind = entry_kind(first_directory_slot(disk));
  if (kind == kSamdosKind) return FileSystem::kSamdos;
  if (kind != 0 || has_label_byte(disk) || has_subdirectory(disk)) return FileSystem::kMasterDos;
  return FileSystem::kSamdosOrMasterDos;
}

bool is_bootable(const DiskImage& disk) {
  std::span<const std::uint8_t> sector = sector_bytes(disk, kMapFirstTrack, 1);
  for (std::size_t i = 0; i < sizeof kBootMark; ++i)
    if ((sector[kBootMarkOffset + i] & kBootMarkMask) != kBootMark[i]) return false;
  return true;
}

namespace {

// The figures of disk_info, and with `files` the files of list_files as well, in one pass:
// the files up to the end-of-directory mark, the free slots and the maps of every slot.
// With `directories`, whether any slot in use is a directory's.
DiskInfo summarise(const DiskImage& disk, std::vector<FileInfo>* files, bool include_erased,
                   bool* directories = nullptr) {
  DiskInfo info;
  info.system = file_system(disk);
  info.label = disk_label(disk, info.system);
  if (info.system == FileSystem::kMasterDos)
    info.serial = entry_serial(first_directory_slot(disk));
  info.directory_tracks = directory_tracks(disk);
  SectorMap used{};
  // Room for the files of a directory of the usual 4 tracks at once, grown only past it.
  if (files) files->reserve(static_cast<std::size_t>(std::min(slot_count(disk), kBaseDirectoryTracks * kDirectorySlotsPerTrack)));
  bool ended = false;
  int slot = 0;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    bool free = entry_status(entry) == kStatusFree;
    info.free_slots += free;
    add_slot_map(used, entry);
    if (directories) *directories = *directories || (!free && is_directory_type(entry_type(entry)));
    ended = ended || is_end_of_directory(entry);
    if (!ended) {
      info.files += !free;
      info.compressed_saves += !free && listed_save_mode(entry) != 0;
      if (files && (!free || include_erased)) files->push_back(file_info(entry, index, slot));
    }
    ++slot;
    return true;
  });
  reserve_directory_sectors(disk, used);
  info.free_sectors = free_sector_count(used);
  // The sectors files can have at all, less the free ones.
  SectorMap room{};
  reserve_directory_sectors(disk, room);
  info.used_sectors = free_sector_count(room) - info.free_sectors;
  info.bootable = is_bootable(disk);
  return info;
}

}  // namespace

DiskInfo disk_info(const DiskImage& disk) { return summarise(disk, nullptr, false); }

DirectorySummary directory_summary(const DiskImage& disk, bool include_erased) {
  DirectorySummary summary;
  bool directories = false;
  summary.disk = summarise(disk, &summary.files, include_erased, &directories);
  // Without a directory every file lies at the top level, as each FileInfo starts.
  if (directories) place_files(disk, summary.files);
  return summary;
}

int listed_free_sectors(const DiskImage& disk) {
  int tracks = directory_tracks(disk);
  // Track 4 sector 1 holds data, not directory, on a directory longer than 4 tracks.
  int free_sectors =
      (kCylinders * kSides - tracks) * kSectorsPerTrack + (tracks > kBaseDirectoryTracks);
  each_directory_slot(disk, [&](EntryView entry, int) {
    if (entry_status(entry) != kStatusFree)
      free_sectors -= entry_sector_count(entry);
    else if (is_end_of_directory(entry))
      return false;
    return true;
  });
  return free_sectors;
}
