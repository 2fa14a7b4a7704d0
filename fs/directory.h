// The directory inside an image: its size, its slots, their fields, and sector maps.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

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

// The bytes of one directory slot.
using DirectoryEntry = std::span<std::uint8_t, kEntrySize>;

// Slots are numbered in directory order: track 0 upward, sectors 1 to 10, offset 0 then 256.
inline constexpr int kDirectorySlotsPerTrack = kSectorsPerTrack * kEntriesPerSector;
int slot_count(const DiskImage& disk);
DirectoryEntry directory_slot(DiskImage& disk, int index);

// Whether slot `index` lies in track 4 sector 1, which is the first data sector (not part of
// the directory) when the directory is longer than 4 tracks. Only the name search visits it.
bool is_data_sector_slot(const DiskImage& disk, int index);

// Calls visit(entry, index) for every slot of the directory in order, passing over the two
// of track 4 sector 1 on a long directory (as is_data_sector_slot tells), until visit returns
// false. The directory's size is worked out once, and the slots are walked track by track:
// the passes that ask for every slot cost what reading their bytes does.
template <typename Visit>
void each_directory_slot(DiskImage& disk, Visit visit);

// Entry fields.
std::uint8_t entry_status(DirectoryEntry entry);
std::span<std::uint8_t, kEntryNameSize> entry_name(DirectoryEntry entry);
bool is_end_of_directory(DirectoryEntry entry);  // status 0 and first name byte 0
int entry_sector_count(DirectoryEntry entry);
void set_entry_sector_count(DirectoryEntry entry, int count);
std::uint32_t entry_length(DirectoryEntry entry);

// The file type: the low 6 bits of the status byte, the hidden and protected flags masked off.
std::uint8_t entry_type(DirectoryEntry entry);

// The start address: (page & 31) x 16384 + offset - 16384. Damaged bytes can make it negative.
std::int32_t entry_start_address(DirectoryEntry entry);

// What bytes 242 to 244 say: nothing (execute page 255), a BASIC program's autorun line, or
// for every other type the address the file runs at, (page & 31) x 16384 + offset - 32768,
// which damaged bytes can make negative. The execute page counts one page more than the start
// page does: page 2 offset 36921 runs at 36921.
struct ExecuteField {
  std::optional<std::int32_t> address;
  std::optional<std::uint16_t> autorun_line;
};
ExecuteField entry_execute(DirectoryEntry entry);

// Little-endian 16-bit fields.
std::uint16_t read_le16(std::span<const std::uint8_t> bytes, std::size_t offset);
void write_le16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);

// A map of data sectors, one bit per sector: position p is bit p % 8 of byte p / 8.
using SectorMap = std::array<std::uint8_t, kSectorMapSize>;
std::span<std::uint8_t, kSectorMapSize> entry_map(DirectoryEntry entry);
bool map_test(std::span<const std::uint8_t, kSectorMapSize> map, int position);
void map_set(std::span<std::uint8_t, kSectorMapSize> map, int position);

template <typename Visit>
void each_directory_slot(DiskImage& disk, Visit visit) {
  int tracks = directory_tracks(disk);
  // Slots 80 and 81 are track 4 sector 1, data on a directory longer than 4 tracks; on a
  // shorter one no index matches.
  int data_sector_slot =
      tracks > kBaseDirectoryTracks ? kMapFirstTrack * kDirectorySlotsPerTrack : -2;
  int index = 0;
  for (int track = 0; track < tracks; ++track) {
    // A track's sectors on side 0 lie one after another, two slots to a sector.
    std::uint8_t* slot = disk.bytes.get() + static_cast<std::size_t>(track) * kCylinderSize;
    for (int end = index + kDirectorySlotsPerTrack; index < end; ++index, slot += kEntrySize) {
      if (index == data_sector_slot || index == data_sector_slot + 1) continue;
      if (!visit(DirectoryEntry(slot, kEntrySize), index)) return;
    }
  }
}
