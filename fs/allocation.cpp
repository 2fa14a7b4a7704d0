// Allocation of new files: free sectors and slot, the fit test, entry, header and chain.
#include "fs/allocation.h"

#include <algorithm>
#include <bit>
#include <cstring>

// A directory longer than 4 tracks goes on from track 4 sector 2 to the end of its last track:
// map positions 1 to 10 × (tracks − 4) − 1, all on side 0 since the directory stops at track 79.
void reserve_directory_sectors(const DiskImage& disk, std::span<std::uint8_t, kSectorMapSize> used) {
  int tracks = directory_tracks(disk);
  if (tracks <= kBaseDirectoryTracks) return;
  // Positions 1 up to `end`: whole bytes where they can be, as map_set would set each bit.
  int end = (tracks - kBaseDirectoryTracks) * kSectorsPerTrack;
  int position = 1;
  for (; position < end && position % 8 != 0; ++position) map_set(used, position);
  for (; position + 8 <= end; position += 8) used[static_cast<std::size_t>(position / 8)] = 0xFF;
  for (; position < end; ++position) map_set(used, position);
}

void add_slot_map(std::span<std::uint8_t, kSectorMapSize> used, EntryView entry) {
  // Sixteen bytes at a time, then the last three: every slot of a directory is added, so this
  // is most of the work of counting the free sectors.
  using Bytes = std::uint8_t __attribute__((vector_size(16)));
  const std::uint8_t* map = entry_map(entry).data();
  std::size_t i = 0;
  for (; i + sizeof(Bytes) <= kSectorMapSize; i += sizeof(Bytes)) {
    Bytes word, more;
    std::memcpy(&word, used.data() + i, sizeof word);
    std::memcpy(&more, map + i, sizeof more);
    word |= more;
    std::memcpy(used.data() + i, &word, sizeof word);
  }
  for (; i < kSectorMapSize; ++i) used[i] |= map[i];
}

SectorMap used_sector_map(const DiskImage& disk) {
  SectorMap used{};
  each_directory_slot(disk, [&](EntryView entry, int) {
    add_slot_map(used, entry);
    return true;
  });
  reserve_directory_sectors(disk, used);
  return used;
}

std::optional<int> first_free_slot(const DiskImage& disk) {
  std::optional<int> free;
  each_directory_slot(disk, [&](EntryView entry, int index) {
    if (entry_status(entry) == kStatusFree) free = index;
    return !free;
  });
  return free;
}

int free_sector_count(std::span<const std::uint8_t, kSectorMapSize> map) {
  // Eight bytes at a time: without a popcount instruction each count is a call.
  int used = 0;
  std::size_t i = 0;
  for (; i + 8 <= map.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, map.data() + i, sizeof word);
    used += std::popcount(word);
  }
  for (; i < map.size(); ++i) used += std::popcount(map[i]);
  return kMapPositions - used;
}

bool file_fits(std::uint64_t length, int free_sectors) {
  std::uint64_t room = static_cast<std::uint64_t>(std::max(free_sectors, 0)) * kSectorDataSize;
  return room >= kHeaderSize && length <= room - kHeaderSize;
}

std::optional<SectorList> allocate_sectors(std::span<const std::uint8_t, kSectorMapSize> used,
                                           std::size_t count) {
  SectorList sectors;
  // Bounded by the map's last position, whatever the maps on the disk hold.
  for (MapWalk walk; sectors.size() < count && walk_position(walk) < kMapPositions;
       map_walk(walk)) {
    if (!map_test(used, walk_position(walk))) sectors.emplace_back(walk.track, walk.sector);
  }
  if (sectors.size() < count) return std::nullopt;
  return sectors;
}

void write_new_file(DiskImage& disk, int slot, const DosName& name,
                    std::span<const std::uint8_t> data, const SectorList& sectors) {
  std::uint32_t length = static_cast<std::uint32_t>(data.size());
  DirectoryEntry entry = directory_slot(disk, slot);
  fill_stored_entry(entry, name, length, sectors);
  fill_stored_header(sector_bytes(disk, sectors.front().first, sectors.front().second), length);
  SectorMap map{};
  write_chain(disk, data, sectors, kHeaderSize, map);
  std::ranges::copy(map, entry_map(entry).begin());
}

void place_new_file(DiskImage& disk, int slot, const DosName& name, std::uint32_t length,
                    const SectorList& sectors) {
  DirectoryEntry entry = directory_slot(disk, slot);
  fill_stored_entry(entry, name, length, sectors);
  fill_stored_header(sector_bytes(disk, sectors.front().first, sectors.front().second), length);
  SectorMap map{};
  write_chain(disk, {}, sectors, kHeaderSize, map);
  std::ranges::copy(map, entry_map(entry).begin());
}
