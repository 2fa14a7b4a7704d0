// The map of the disk, sector by sector, from the check's walk.
#include "fs/disk_map.h"

#include "fs/allocation.h"

namespace {

// Gives every sector of `set` the use, for the file, where it has no use of higher rank.
void mark(DiskMap& map, const SectorSet& set, SectorUse use, int file) {
  // Most sets are empty or hold a few sectors: the loop ends at the last of them.
  std::size_t left = set.count();
  for (int number = 0; left > 0 && number < kImageSectors; ++number) {
    if (!set.test(static_cast<std::size_t>(number))) continue;
    --left;
    SectorState& state = map.sectors[static_cast<std::size_t>(number)];
    if (state.use >= use) continue;
    state = {.use = use, .file = file, .other = -1};
  }
}

SectorSet erased_entry_sectors(const DiskImage& disk) {
  // The erased entries' maps joined first, a byte at a time, and then read once: a directory
  // of 1600 slots would otherwise test every one of its 1560 bits in each.
  SectorMap erased{};
  each_directory_slot(disk, [&](EntryView entry, int) {
    if (entry_status(entry) == kStatusFree) add_slot_map(erased, entry);
    return true;
  });
  SectorSet set;
  for (int position = 0; position < kMapPositions; ++position)
    if (map_test(erased, position)) {
      auto [track, sector] = map_position_sector(position);
      set.set(static_cast<std::size_t>(sector_number(track, sector)));
    }
  return set;
}

}  // namespace

DiskMap map_disk(const DiskImage& disk) {
  DiskWalk walk = walk_disk(disk);
  DiskMap map;
  map.sectors.resize(kImageSectors);
  mark(map, erased_entry_sectors(disk) & ~walk.directory, SectorUse::kErased, -1);
  mark(map, walk.directory, SectorUse::kDirectory, -1);
  for (std::size_t index = 0; index < walk.files.size(); ++index) {
    const FileWalk& file = walk.files[index];
    int at = static_cast<int>(index);
    SectorSet claimed = claimed_sectors(file, walk.directory);
    map.files.push_back({.info = file.info, .sectors = static_cast<int>(claimed.count())});
    mark(map, claimed, SectorUse::kFile, at);
    if (chain_broken(file)) {
      mark(map, file.on_chain, SectorUse::kBrokenChain, at);
      mark(map, file.in_map & ~file.on_chain, SectorUse::kPastBrokenChain, at);
      continue;
    }
    mark(map, chain_not_in_map(file, walk.directory), SectorUse::kNotInMap, at);
    mark(map, map_not_on_chain(file), SectorUse::kNotOnChain, at);
  }
  for_each_shared_sector(walk, [&](int number, std::size_t first, std::size_t later) {
    SectorState& state = map.sectors[static_cast<std::size_t>(number)];
    if (state.use == SectorUse::kCrossLinked) return;
    state = {.use = SectorUse::kCrossLinked,
             .file = static_cast<int>(first),
             .other = static_cast<int>(later)};
  });
  return map;
}

TrackNumber side_track(int cylinder, int side) {
  return side == 0 ? cylinder : kSide1TrackBase + cylinder;
}

const SectorState& sector_state(const DiskMap& map, int cylinder, int side, SectorNumber sector) {
  return map.sectors[static_cast<std::size_t>(sector_number(side_track(cylinder, side), sector))];
}
