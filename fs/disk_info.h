// The disk as a whole: its system, label, serial number, directory size, room and boot sector.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"

// What a disk is called. SAMDOS and MasterDos read a disk of 4 directory tracks and no label
// alike, and its bytes cannot tell which of them wrote it: such a disk is called by both.
enum class FileSystem { kSamdos, kMasterDos, kBdos, kSamdosOrMasterDos };

const char* file_system_name(FileSystem system);

struct DiskInfo {
  FileSystem system = FileSystem::kMasterDos;
  std::optional<std::vector<std::uint8_t>> label;  // the label's bytes; none when it has none
  std::optional<std::uint16_t> serial;             // MasterDos only, not SAMDOS or MasterDos
  int directory_tracks = 0;
  int files = 0;         // the in-use files up to the end of the directory, as D counts them
  int compressed_saves = 0;  // of those, the compressed saves the directory shows (listed_save_mode)
  int free_slots = 0;    // slots a new file can take
  int free_sectors = 0;  // sectors a new file can take, from the maps as the store counts them
  int used_sectors = 0;  // the rest of the sectors files can have: those the maps hold
  bool bootable = false;
};

// What a disk is called, the one rule of every command and the menu: BDOS when bytes 232 to
// 235 of the first entry read BDOS (where the image is read with recognise_bdos, as the
// one-shot commands read it); SAMDOS when byte 255 of the first entry is 255; MasterDos when
// that byte gives more than 4 directory tracks, when bytes 210 to 219 hold a label or MasterDos's
// mark of none ('*'), or when the directory holds a subdirectory; otherwise SAMDOS or MasterDos.
// A first entry of the other computer's types 1 to 13 keeps its own fields in bytes 210 to 219:
// they are no label.
FileSystem file_system(const DiskImage& disk);

// The label's bytes as the disk shows it (none for none): bytes 210 to 219 of the first entry
// up to a zero byte, and a BDOS disk's bytes 250 to 255 after them; none on SAMDOS, for a first
// byte of 0 or 255, for MasterDos's mark of none ('*' first) and under a first entry of types 1
// to 13.
std::optional<std::vector<std::uint8_t>> disk_label(const DiskImage& disk, FileSystem system);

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
