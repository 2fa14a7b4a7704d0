// What each sector of the disk is: the directory, free, a file's, or where the check finds
// damage. Built from the walk the check judges, so it shows the same findings.
#pragma once

#include <vector>

#include "fs/check.h"
#include "fs/file_info.h"

enum class SectorUse {
  kFree,         // no entry's map and no chain holds it
  kErased,       // held only by the map of an erased entry: a new file may not take it
  kDirectory,
  kFile,         // one file's
  kNotInMap,     // on a file's chain, not in its map (check: map_missing)
  kNotOnChain,   // in a file's map, not on its chain (check: map_extra)
  // A file's whose chain is broken (check: first_sector_invalid, link_invalid, chain_loop,
  // chain_short, chain_in_directory): in its map only, which the chain does not reach; or on
  // the chain as far as it goes.
  kPastBrokenChain,
  kBrokenChain,
  kCrossLinked,  // claimed by two files or more (check: cross_linked)
};

struct SectorState {
  SectorUse use = SectorUse::kFree;
  int file = -1;   // the file's index in DiskMap::files; for a cross-link the first claimant
  int other = -1;  // a cross-link's second claimant
};

struct MappedFile {
  FileInfo info;
  int sectors = 0;  // the sectors it claims outside the directory, by its map and its chain
};

struct DiskMap {
  std::vector<MappedFile> files;     // the in-use files of every slot, in directory order
  std::vector<SectorState> sectors;  // by sector_number, 1600
};

// Where a sector shows more than one thing, damage wins over a file and a file over the
// directory: a cross-link over a broken chain, that over a map that differs from its chain.
DiskMap map_disk(const DiskImage& disk);

// The state of a cylinder's sector on a side (0 or 1), sector 1 to 10.
const SectorState& sector_state(const DiskMap& map, int cylinder, int side, SectorNumber sector);

// The disk's track of a cylinder and side: 0 to 79 on side 0, 128 to 207 on side 1.
TrackNumber side_track(int cylinder, int side);
