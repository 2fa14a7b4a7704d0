// The directory inside an image: its size, its slots and sector maps (the fields of a slot are
// in fs/entry_fields.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fs/entry_fields.h"
#include "fs/geometry.h"
#include "fs/layout.h"
#include "image/disk_image.h"

enum class DirectoryKind { kSamdos, kMasterDos };

DirectoryKind directory_kind(const DiskImage& disk);

// Whether the first entry marks a BDOS disk: bytes 232 to 235 read "BDOS".
bool is_bdos_disk(const DiskImage& disk);

// The number of directory tracks: 4 on SAMDOS, 4 + the kind byte on MasterDos, at most 80;
// 4 on a BDOS disk when the image is read with recognise_bdos.
int directory_tracks(const DiskImage& disk);

// Slots are numbered in directory order: track 0 upward, sectors 1 to 10, offset 0 then 256.
inline constexpr int kDirectorySlotsPerTrack = kSectorsPerTrack * kEntriesPerSector;
int slot_count(const DiskImage& disk);
DirectoryEntry directory_slot(DiskImage& disk, int index);
EntryView directory_slot(const DiskImage& disk, int index);
// The first slot, which also holds the disk's own fields, read only.
EntryView first_directory_slot(const DiskImage& disk);

// Whether slot `index` lies in track 4 sector 1, which is the first data sector (not part of
// the directory) when the directory is longer than 4 tracks. Only the name search visits it.
bool is_data_sector_slot(const DiskImage& disk, int index);

// Calls visit(entry, index) for every slot of the directory in order, passing over the two
// of track 4 sector 1 on a long directory (as is_data_sector_slot tells), until visit returns
// false. The directory's size is worked out once, and the slots are walked track by track:
// the passes that ask for every slot cost what reading their bytes does. The entry is a
// DirectoryEntry for an image that may change, an EntryView for a const one.
template <typename Visit>
void each_directory_slot(DiskImage& disk, Visit visit);
template <typename Visit>
void each_directory_slot(const DiskImage& disk, Visit visit);

// A map of data sectors, one bit per sector: position p is bit p % 8 of byte p / 8.
using SectorMap = std::array<std::uint8_t, kSectorMapSize>;
bool map_test(std::span<const std::uint8_t, kSectorMapSize> map, int position);
void map_set(std::span<std::uint8_t, kSectorMapSize> map, int position);

namespace directory_walk {

// The walk of each_directory_slot over the image's bytes, const or not, as `Entry`.
template <typename Entry, typename Byte, typename Visit>
void each_slot(const DiskImage& disk, Byte* bytes, Visit& visit) {
  int tracks = directory_tracks(disk);
  // Slots 80 and 81 are track 4 sector 1, data on a directory longer than 4 tracks; on a
  // shorter one no index matches.
  int data_sector_slot =
      tracks > kBaseDirectoryTracks ? kMapFirstTrack * kDirectorySlotsPerTrack : -2;
  int index = 0;
  for (int track = 0; track < tracks; ++track) {
    // A track's sectors on side 0 lie one after another, two slots to a sector.
    Byte* slot = bytes + static_cast<std::size_t>(track) * kCylinderSize;
    for (int end = index + kDirectorySlotsPerTrack; index < end; ++index, slot += kEntrySize) {
      if (index == data_sector_slot || index == data_sector_slot + 1) continue;
      if (!visit(Entry(slot, kEntrySize), index)) return;
    }
  }
}

}  // namespace directory_walk

template <typename Visit>
void each_directory_slot(DiskImage& disk, Visit visit) {
  directory_walk::each_slot<DirectoryEntry>(disk, disk.bytes.get(), visit);
}

template <typename Visit>
void each_directory_slot(const DiskImage& disk, Visit visit) {
  const std::uint8_t* bytes = disk.bytes.get();
  directory_walk::each_slot<EntryView>(disk, bytes, visit);
}
