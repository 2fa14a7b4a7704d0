// Files held apart from an image, and stored back as the store allocates.
#include "fs/kept_file.h"

#include <algorithm>
#include <utility>

#include "fs/allocation.h"
#include "fs/file_content.h"
#include "fs/foreign_files.h"

namespace {

struct Room {
  int slot = 0;
  SectorList sectors;
};

// The slot and the `count` sectors the store would give a new file.
Result<Room> find_room(const DiskImage& disk, std::uint64_t count) {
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

// Every byte of `from` but the disk's own into the first slot; of those, a native file's byte
// 254 (the directory that holds it) and a directory's byte 250 (its number) are the file's,
// so that the first slot holds it where the others lie.
void copy_entry_with_place(DirectoryEntry first, EntryView from) {
  copy_entry_but_disk_area(first, from);
  std::uint8_t type = entry_type(from);
  if (type >= kFirstNativeType) set_entry_parent_directory(first, entry_parent_directory(from));
  if (type == kTypeDirectory) set_entry_directory_number(first, entry_directory_number(from));
}

}  // namespace

std::optional<KeptFile> read_kept_file(const DiskImage& disk, int index,
                                       std::optional<ChainFault>* fault) {
  EntryView entry = directory_slot(disk, index);
  if (entry_type(entry) == kTypeDirectory) {
    // A directory owns no sectors: its entry is all it keeps.
    if (fault) *fault = std::nullopt;
    KeptFile directory;
    std::ranges::copy(entry, directory.entry.begin());
    clear_entry_placement(directory.entry);
    return directory;
  }
  FileContent read = read_stored_content(disk, entry);
  if (read.fault && !fault) return std::nullopt;
  if (fault) *fault = read.fault;
  KeptFile file;
  // A compressed save none of whose stored bytes can be read keeps nothing of its own: it is
  // kept as any file broken before its first sector.
  if (read.compressed && !read.data.empty()) file.compressed = save_mode_number(*read.compressed);
  std::ranges::copy(entry, file.entry.begin());
  clear_entry_placement(file.entry);
  if (data_layout(entry).has_header) {
    // A first sector that is not the file's to read gives no header: a native one is made
    // of the entry's fields, the other computer's is left zero.
    if (read.fault && read.fault->readable == 0) {
      if (!is_foreign_type(entry_type(entry))) {
        set_header_type(file.header, entry_type(entry));
        copy_length_to_header(entry, file.header);
        copy_start_to_header(entry, file.header);
      }
    } else {
      std::span<const std::uint8_t> first =
          sector_bytes(std::as_const(disk), entry_first_track(entry), entry_first_sector_number(entry));
      file.header = header_bytes(first);
    }
  }
  file.data = std::move(read.data);
  return file;
}

DiskArea read_disk_area(const DiskImage& disk) {
  EntryView first = directory_slot(disk, 0);
  DiskArea area{};
  read_entry_disk_area(first, area);
  return area;
}

void write_disk_area(DiskImage& disk, const DiskArea& area) {
  DirectoryEntry first = directory_slot(disk, 0);
  write_entry_disk_area(first, area);
  disk.unsaved = true;
}

Status store_kept_file(DiskImage& disk, const KeptFile& file) {
  std::uint8_t type = entry_type(file.entry);
  if (type == kTypeDirectory) {
    std::optional<int> slot = first_free_slot(disk);
    if (!slot) return fail(StoreFault::kDirectoryFull, "the directory is full");
    DirectoryEntry entry = directory_slot(disk, *slot);
    if (*slot != 0) std::ranges::copy(file.entry, entry.begin());
    else copy_entry_with_place(entry, file.entry);
    clear_entry_placement(entry);
    set_entry_first_sector(entry, kDirectoryPlaceholderTrack, kDirectoryPlaceholderSector);
    disk.unsaved = true;
    return {};
  }
  DataLayout layout = stored_layout(type, static_cast<std::uint32_t>(file.data.size()));
  Result<Room> room = find_room(disk, layout_sector_count(layout));
  if (!room) return std::move(room).failure();
  DirectoryEntry entry = directory_slot(disk, room->slot);
  if (room->slot == 0 && is_foreign_type(type) &&
      !std::ranges::equal(entry_disk_name(entry), entry_disk_name(file.entry)))
    return fail(StoreFault::kDiskNameTaken,
                "the first slot's bytes 210 to 219 are the disk's, and differ from the file's");
  if (room->slot != 0) std::ranges::copy(file.entry, entry.begin());
  else copy_entry_with_place(entry, file.entry);
  set_entry_sector_count(entry, static_cast<int>(room->sectors.size()));
  SectorMap map{};
  if (!room->sectors.empty()) {
    auto [track, sector] = room->sectors.front();
    set_entry_first_sector(entry, track, sector);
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
