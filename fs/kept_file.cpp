// Files held apart from an image, and stored back as the store allocates.
#include "fs/kept_file.h"

#include <algorithm>
#include <utility>

#include "fs/allocation.h"
#include "fs/file_data.h"
#include "fs/foreign_files.h"

namespace {

void clear_positions(EntryBytes& entry) {
  std::fill(entry.begin() + kEntrySectorCountHigh, entry.begin() + kEntryKeptStart, 0);
}

struct Room {
  int slot = 0;
  SectorList sectors;
};

// The slot and the `count` sectors the store would give a new file.
Result<Room> find_room(DiskImage& disk, std::uint64_t count) {
  std::optional<int> slot = first_free_slot(disk);
  if (!slot) return fail(StoreFault::kDirectoryFull, "the directory is full");
  std::optional<SectorList> sectors =
      count > kMapPositions ? std::nullopt
                            : allocate_sectors(used_sector_map(disk), static_cast<std::size_t>(count));
  if (!sectors) return fail(StoreFault::kDiskFull, "no room on the disk");
  return Room{*slot, std::move(*sectors)};
}

// `data` over `sectors` as whole 512-byte sectors with no links, each marked in `map`; the rest
// of a last sector that the data does not fill is zero.
void write_whole_sectors(DiskImage& disk, std::span<const std::uint8_t> data,
                         const SectorList& sectors, std::span<std::uint8_t, kSectorMapSize> map) {
  std::size_t done = 0;
  for (auto [track, sector] : sectors) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, track, sector);
    std::size_t take = std::min<std::size_t>(data.size() - done, kSectorSize);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), take, bytes.begin());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(take), bytes.end(), 0);
    done += take;
    map_set(map, *map_position(track, sector));
  }
}

}  // namespace

std::optional<KeptFile> read_kept_file(DiskImage& disk, int index) {
  DirectoryEntry entry = directory_slot(disk, index);
  std::optional<std::vector<std::uint8_t>> data = read_file_contents(disk, entry);
  if (!data) return std::nullopt;
  KeptFile file;
  std::ranges::copy(entry, file.entry.begin());
  clear_positions(file.entry);
  // A file with a header has read its first sector, so that sector is in the image.
  if (data_layout(entry).has_header) {
    std::span<const std::uint8_t> first =
        sector_bytes(std::as_const(disk), entry[kEntryFirstTrack], entry[kEntryFirstSector]);
    std::copy_n(first.begin(), kHeaderSize, file.header.begin());
  }
  file.data = std::move(*data);
  return file;
}

bool is_disk_area_byte(std::size_t offset) {
  return (offset >= kEntryDiskName && offset < kEntryDiskName + kDiskNameSize) ||
         offset >= kEntrySystemArea;
}

DiskArea read_disk_area(DiskImage& disk) {
  DirectoryEntry first = directory_slot(disk, 0);
  DiskArea area{};
  std::copy_n(first.begin() + kEntryDiskName, kDiskNameSize, area.begin());
  std::copy_n(first.begin() + kEntrySystemArea, kSystemAreaSize, area.begin() + kDiskNameSize);
  return area;
}

void write_disk_area(DiskImage& disk, const DiskArea& area) {
  DirectoryEntry first = directory_slot(disk, 0);
  std::copy_n(area.begin(), kDiskNameSize, first.begin() + kEntryDiskName);
  std::copy_n(area.begin() + kDiskNameSize, kSystemAreaSize, first.begin() + kEntrySystemArea);
  disk.unsaved = true;
}

Status store_kept_file(DiskImage& disk, const KeptFile& file) {
  std::uint8_t type = file.entry[kEntryStatus] & kTypeMask;
  DataLayout layout = stored_layout(type, static_cast<std::uint32_t>(file.data.size()));
  Result<Room> room = find_room(disk, layout_sector_count(layout));
  if (!room) return std::move(room).failure();
  DirectoryEntry entry = directory_slot(disk, room->slot);
  if (room->slot == 0 && is_foreign_type(type) &&
      !std::equal(entry.begin() + kEntryDiskName, entry.begin() + kEntryDiskName + kDiskNameSize,
                  file.entry.begin() + kEntryDiskName))
    return fail(StoreFault::kDiskNameTaken,
                "the first slot's bytes 210 to 219 are the disk's, and differ from the file's");
  for (std::size_t offset = 0; offset < kEntrySize; ++offset)
    if (room->slot != 0 || !is_disk_area_byte(offset)) entry[offset] = file.entry[offset];
  set_entry_sector_count(entry, static_cast<int>(room->sectors.size()));
  SectorMap map{};
  if (!room->sectors.empty()) {
    auto [track, sector] = room->sectors.front();
    entry[kEntryFirstTrack] = static_cast<std::uint8_t>(track);
    entry[kEntryFirstSector] = static_cast<std::uint8_t>(sector);
  }
  if (!layout.chained) {
    write_whole_sectors(disk, file.data, room->sectors, map);
  } else {
    write_chain(disk, file.data, room->sectors, layout.has_header ? kHeaderSize : 0, map);
    if (layout.has_header) {
      auto [track, sector] = room->sectors.front();
      std::ranges::copy(file.header, sector_bytes(disk, track, sector).begin());
    }
  }
  std::ranges::copy(map, entry_map(entry).begin());
  disk.unsaved = true;
  return {};
}
