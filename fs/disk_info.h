// The disk as a whole: its system, label, serial number, directory size, room and boot sector.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"

enum class FileSystem { kSamdos, kMasterDos, kBdos };

const char* file_system_name(FileSystem system);

struct DiskInfo {
  FileSystem system = FileSystem::kMasterDos;
  std::optional<std::vector<std::uint8_t>> label;  // the label's bytes; none when it has none
  std::optional<std::uint16_t> serial;             // MasterDos only
  int directory_tracks = 0;
  int files = 0;         // the in-use files up to the end of the directory, as D counts them
  int compressed_saves = 0;  // of those, the compressed saves the directory shows (listed_save_mode)
  int free_slots = 0;    // slots a new file can take
  int free_sectors = 0;  // sectors a new file can take, from the maps as the store counts them
  int used_sectors = 0;  // the rest of the sectors files can have: those the maps hold
  bool bootable = false;
};

// Which system wrote the disk: BDOS when the first entry says so; SAMDOS when byte 255 is 255,
// or 0 with no label; MasterDos otherwise.
FileSystem file_system(const DiskImage& disk);

// Whether track 4 sector 1 holds the boot mark.
bool is_bootable(const DiskImage& disk);

// The whole disk's figures. Read the image with recognise_bdos set for a BDOS disk's
// directory to be read as its own system reads it.
DiskInfo disk_info(const DiskImage& disk);

// The free sectors as the directory listing counts them: the data sectors less the sector
// counts of the in-use entries up to the end of the directory.
int listed_free_sectors(const DiskImage& disk);

// The disk's figures and its files, as disk_info and list_files(disk, include_erased) give
// them, gathered in one pass over the directory.
struct DirectorySummary {
  DiskInfo disk;
  std::vector<FileInfo> files;
};
DirectorySummary directory_summary(const DiskImage& disk, bool include_erased);
