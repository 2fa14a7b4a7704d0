// Disk-wide figures.
#include "fs/disk_info.h"

#include <cstring>

#include "fs/allocation.h"
#include "fs/directory.h"
#include "fs/file_info.h"

namespace {

constexpr std::uint8_t kNoLabel = 255;  // or 0, in the label's first byte

bool has_label_byte(const DiskImage& disk) {
  std::uint8_t first = disk.bytes[kEntryDiskName];
  return first != 0 && first != kNoLabel;
}

// The bytes up to the first zero byte.
std::vector<std::uint8_t> up_to_zero(const std::uint8_t* bytes, std::size_t size) {
  std::size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::optional<std::vector<std::uint8_t>> disk_label(const DiskImage& disk, FileSystem system) {
  if (system == FileSystem::kBdos) {
    std::uint8_t label[kDiskNameSize + kBdosLabelMoreSize];
    std::memcpy(label, &disk.bytes[kEntryDiskName], kDiskNameSize);
    std::memcpy(label + kDiskNameSize, &disk.bytes[kEntryBdosLabelMore], kBdosLabelMoreSize);
    std::vector<std::uint8_t> text = up_to_zero(label, sizeof label);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  if (system == FileSystem::kSamdos || !has_label_byte(disk)) return std::nullopt;
  return up_to_zero(&disk.bytes[kEntryDiskName], kDiskNameSize);
}

}  // namespace

const char* file_system_name(FileSystem system) {
  switch (system) {
    case FileSystem::kSamdos: return "SAMDOS";
    case FileSystem::kBdos: return "BDOS";
    case FileSystem::kMasterDos: break;
  }
  return "MasterDos";
}

FileSystem file_system(const DiskImage& disk) {
  if (is_bdos_disk(disk)) return FileSystem::kBdos;
  std::uint8_t kind = disk.bytes[kEntryKind];
  if (kind == kSamdosKind || (kind == 0 && !has_label_byte(disk))) return FileSystem::kSamdos;
  return FileSystem::kMasterDos;
}

bool is_bootable(const DiskImage& disk) {
  std::span<const std::uint8_t> sector = sector_bytes(disk, kMapFirstTrack, 1);
  for (std::size_t i = 0; i < sizeof kBootMark; ++i)
    if ((sector[kBootMarkOffset + i] & kBootMarkMask) != kBootMark[i]) return false;
  return true;
}

int free_slot_count(DiskImage& disk) {
  int free = 0;
  for (int index = 0; index < slot_count(disk); ++index)
    if (!is_data_sector_slot(disk, index) &&
        entry_status(directory_slot(disk, index)) == kStatusFree)
      ++free;
  return free;
}

DiskInfo disk_info(DiskImage& disk) {
  DiskInfo info;
  info.system = file_system(disk);
  info.label = disk_label(disk, info.system);
  if (info.system == FileSystem::kMasterDos)
    info.serial = read_le16(image_bytes(disk), kEntrySerial);
  info.directory_tracks = directory_tracks(disk);
  info.files = in_use_file_count(disk);
  info.free_slots = free_slot_count(disk);
  info.free_sectors = free_sector_count(used_sector_map(disk));
  info.bootable = is_bootable(disk);
  return info;
}
