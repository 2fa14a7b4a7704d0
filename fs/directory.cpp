// Directory size, slot addressing, entry fields and sector maps.
#include "fs/directory.h"

#include <algorithm>

namespace {

std::uint8_t kind_byte(const DiskImage& disk) { return entry_kind(first_directory_slot(disk)); }

}  // namespace

DirectoryKind directory_kind(const DiskImage& disk) {
  return kind_byte(disk) == kSamdosKind ? DirectoryKind::kSamdos : DirectoryKind::kMasterDos;
}

bool is_bdos_disk(const DiskImage& disk) {
  return has_bdos_mark(first_directory_slot(disk));
}

int directory_tracks(const DiskImage& disk) {
  if (directory_kind(disk) == DirectoryKind::kSamdos) return kBaseDirectoryTracks;
  if (disk.recognise_bdos && is_bdos_disk(disk)) return kBaseDirectoryTracks;
  return std::min(kBaseDirectoryTracks + kind_byte(disk), kMaxDirectoryTracks);
}

int slot_count(const DiskImage& disk) {
  return directory_tracks(disk) * kDirectorySlotsPerTrack;
}

namespace {

// The directory lies on side 0, tracks 0 to 79 at most: each slot is at a fixed place in the
// image, found without sector_bytes' checks (every pass over the directory asks for every slot).
std::size_t slot_position(int index) {
  std::size_t track = static_cast<std::size_t>(index / kDirectorySlotsPerTrack);
  std::size_t sector =
      static_cast<std::size_t>(index % kDirectorySlotsPerTrack / kEntriesPerSector);
  return track * kCylinderSize + sector * kSectorSize +
         static_cast<std::size_t>(index % kEntriesPerSector) * kEntrySize;
}

}  // namespace

DirectoryEntry directory_slot(DiskImage& disk, int index) {
  return image_bytes(disk).subspan(slot_position(index)).first<kEntrySize>();
}

EntryView directory_slot(const DiskImage& disk, int index) {
  return image_bytes(disk).subspan(slot_position(index)).first<kEntrySize>();
}

EntryView first_directory_slot(const DiskImage& disk) {
  return image_bytes(disk).first<kEntrySize>();
}

bool is_data_sector_slot(const DiskImage& disk, int index) {
  return directory_tracks(disk) > kBaseDirectoryTracks &&
         index / kEntriesPerSector == kMapFirstTrack * kSectorsPerTrack;
}

bool map_test(std::span<const std::uint8_t, kSectorMapSize> map, int position) {
  return (map[static_cast<std::size_t>(position / 8)] >> (position % 8) & 1) != 0;
}

void map_set(std::span<std::uint8_t, kSectorMapSize> map, int position) {
  map[static_cast<std::size_t>(position / 8)] |= static_cast<std::uint8_t>(1 << (position % 8));
}
