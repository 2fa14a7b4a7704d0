// The one walk of the directory, the sector maps and the chains: what each in-use file's
// entry, map and chain give, for the check to judge and for the map of the disk, repair and
// undelete to use.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/file_info.h"

// How the check reads a file of a type: whether it has a chain of linked sectors, where its
// data starts in the first sector, and whether that sector starts with a header to compare
// with the entry.
struct FileRules {
  bool chained = true;
  std::size_t data_offset = kHeaderSize;
  bool has_header = true;
};
FileRules file_rules(std::uint8_t type);

// The sectors a file of `length` bytes needs on its chain: at least the first.
std::uint64_t needed_sectors(const FileRules& rules, std::uint64_t length);

// For each sector of the image by its number, the slot index of the first in-use file whose
// map or chain holds it; -1 for none.
std::vector<int> sector_owners(const DiskImage& disk);

using SectorSet = std::bitset<kImageSectors>;  // sectors by sector_number

// One in-use file as its entry, its map and its chain give it. Of the chain it keeps what the
// findings need rather than its list of sectors, so that a walk of many files stays small.
struct FileWalk {
  FileInfo info;
  bool after_end = false;  // in use behind the end of the directory
  FileRules rules;
  ChainWalk::End chain_end = ChainWalk::End::kTerminated;  // for a type with a chain
  std::pair<TrackNumber, SectorNumber> chain_stop{};        // as ChainWalk::stop
  std::uint64_t chain_length = 0;                           // the sectors on the chain
  std::pair<TrackNumber, SectorNumber> chain_last{};        // the last of them
  // The first sector of the chain, in chain order, that belongs to the directory.
  std::optional<std::pair<TrackNumber, SectorNumber>> into_directory;
  // The sectors its length needs on the chain; of a compressed save, those that hold the
  // stored bytes (judge_compressed_save), or the fewest a broken chain would need.
  std::uint64_t needed = 0;
  std::optional<ChainFault> fault;  // chain_fault: what keeps its data from reading whole
  bool compressed = false;  // a compressed save
  std::optional<std::string> undecoded;  // a compressed save that does not decode: why
  SectorSet in_map;
  SectorSet on_chain;
};

// The sectors a file claims, among which cross-links are: its map and its chain, outside the
// directory.
SectorSet claimed_sectors(const FileWalk& file, const SectorSet& directory);

// The directory's sectors and each in-use file of every slot, in directory order.
struct DiskWalk {
  SectorSet directory;
  std::vector<FileWalk> files;
};
DiskWalk walk_disk(const DiskImage& disk);

// Whether the file has a chain that reaches its length (even if it goes on past it).
bool chain_covers_length(const FileWalk& file);
// Whether the file has a chain that is broken: a fault, or a run into the directory past the
// length.
bool chain_broken(const FileWalk& file);
// For a chain that covers the length: its sectors outside the directory that the map lacks,
// and the map's sectors that are not on it. Empty otherwise.
SectorSet chain_not_in_map(const FileWalk& file, const SectorSet& directory);
SectorSet map_not_on_chain(const FileWalk& file);

// Calls visit(sector, first, later) for each sector that more than one file claims, once for
// each file after the first that claims it, with their indexes in walk.files: in the order of
// the later files and, for each, of the sectors.
void for_each_shared_sector(const DiskWalk& walk,
                            const std::function<void(int, std::size_t, std::size_t)>& visit);

// The sectors two files share, counted by pair: visit(first, later, count, lowest) for each
// later file and each file before it that first claimed some of the later one's sectors
// (`count` of them, the lowest numbered `lowest`), in the order of the later files and, for
// each, of the first ones. What for_each_shared_sector gives, summed by pair, without a visit
// for every sector.
void for_each_shared_pair(
    const DiskWalk& walk,
    const std::function<void(std::size_t, std::size_t, std::size_t, int)>& visit);
