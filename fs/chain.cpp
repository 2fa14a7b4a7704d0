// Following, reading and writing sector chains.
#include "fs/chain.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <utility>

// Sectors are listed in chain order, including the one whose link ends the walk. On a bad link or
// a loop, stop holds the link's target, which is not added to the list again. How many sectors a
// file needs plays no part here; chain_fault judges that.
ChainWalk walk_chain(const DiskImage& disk, TrackNumber track, SectorNumber sector) {
  ChainWalk walk;
  if (!is_sector(track, sector)) {
    walk.end = ChainWalk::End::kBadFirst;
    walk.stop = {track, sector};
    return walk;
  }
  std::bitset<kImageSectors> seen;
  // Every pass visits a sector not seen before, so there are at most 1600.
  for (;;) {
    // Marked before the link is read, so that a sector linking to itself is found as a loop.
    seen.set(static_cast<std::size_t>(sector_number(track, sector)));
    walk.sectors.emplace_back(track, sector);
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    TrackNumber next_track = bytes[kLinkTrack];
    SectorNumber next_sector = bytes[kLinkSector];
    // Only a link with both bytes zero ends the chain normally. A link with one zero byte goes on
    // to the is_sector test.
    if (next_track == 0 && next_sector == 0) return walk;
    walk.stop = {next_track, next_sector};
    if (!is_sector(next_track, next_sector)) {
      walk.end = ChainWalk::End::kBadLink;
      return walk;
    }
    // The link has passed is_sector by now, so its sector number can index the set.
    if (seen.test(static_cast<std::size_t>(sector_number(next_track, next_sector)))) {
      walk.end = ChainWalk::End::kLoop;
      return walk;
    }
    track = next_track;
    sector = next_sector;
  }
}

bool is_directory_sector(const DiskImage& disk, TrackNumber track, SectorNumber sector) {
  if (track < kBaseDirectoryTracks) return true;
  int tracks = directory_tracks(disk);
  if (tracks <= kBaseDirectoryTracks) return false;
  std::optional<int> position = map_position(track, sector);
  // Position 0, track 4 sector 1, holds data even when the directory is longer, so the range
  // starts at 1. With 5 directory tracks it is positions 1 to 9, which are track 4 sectors 2 to
  // 10.
  return position && *position >= 1 && *position < (tracks - kBaseDirectoryTracks) * kSectorsPerTrack;
}

// Only the sectors the length needs are judged. A chain of 5 sectors that then loops is no fault
// when 3 are needed, and neither is a directory sector in fourth place.
std::optional<ChainFault> chain_fault(const DiskImage& disk, const ChainWalk& walk,
                                      std::uint64_t needed) {
  ChainFault fault;
  fault.needed = needed;
  fault.chain_sectors = walk.sectors.size();
  if (walk.end == ChainWalk::End::kBadFirst) {
    fault.kind = ChainFault::Kind::kBadFirst;
    fault.at = walk.stop;
    return fault;
  }
  std::size_t reach = static_cast<std::size_t>(std::min<std::uint64_t>(walk.sectors.size(), needed));
  for (std::size_t i = 0; i < reach; ++i)
    if (is_directory_sector(disk, walk.sectors[i].first, walk.sectors[i].second)) {
      fault.kind = ChainFault::Kind::kIntoDirectory;
      fault.at = walk.sectors[i];
      // The sectors before index i can still be read, so read_chain keeps their bytes.
      fault.readable = i;
      return fault;
    }
  if (walk.sectors.size() >= needed) return std::nullopt;
  // The list has at least one sector here, because a bad first sector has already returned, so
  // back() is valid.
  return chain_end_fault(walk.end, walk.stop, walk.sectors.back(), walk.sectors.size(), needed);
}

// Takes plain values instead of a walk and treats every sector passed over as readable. An end
// other than a bad link or a loop is reported as kShort, with no sector in `at`.
ChainFault chain_end_fault(ChainWalk::End end, std::pair<TrackNumber, SectorNumber> stop,
                           std::pair<TrackNumber, SectorNumber> last, std::uint64_t sectors,
                           std::uint64_t needed) {
  ChainFault fault{.kind = ChainFault::Kind::kShort,
                   .at = {},
                   .after = last,
                   .chain_sectors = sectors,
                   .readable = sectors,
                   .needed = needed};
  if (end == ChainWalk::End::kBadLink || end == ChainWalk::End::kLoop) {
    fault.kind = end == ChainWalk::End::kLoop ? ChainFault::Kind::kLoop : ChainFault::Kind::kBadLink;
    fault.at = stop;
  }
  return fault;
}

std::string chain_fault_text(const ChainFault& fault) {
  auto number = [](std::uint64_t value) { return std::to_string(value); };
  auto sector = [](std::pair<TrackNumber, SectorNumber> at) {
    return "track " + std::to_string(at.first) + " sector " + std::to_string(at.second);
  };
  std::string sectors = number(fault.chain_sectors) + (fault.chain_sectors == 1 ? " sector" : " sectors");
  std::string counts = "the chain has " + sectors + " where the length needs " + number(fault.needed);
  switch (fault.kind) {
    case ChainFault::Kind::kBadFirst:
      return "the first sector, " + sector(fault.at) + ", is not on the disk";
    case ChainFault::Kind::kBadLink:
      return "the link after " + sector(fault.after) + " names no sector (" + sector(fault.at) +
             "); " + counts;
    case ChainFault::Kind::kLoop:
      return "the chain loops back to " + sector(fault.at) + "; " + counts;
    case ChainFault::Kind::kIntoDirectory:
      return "the chain runs into the directory at " + sector(fault.at);
    // Leaves the switch for the return below it, which words the short chain.
    case ChainFault::Kind::kShort: break;
  }
  return "the chain ends after " + sectors + " where the length needs " + number(fault.needed);
}

// `start` is the offset of the data in the first sector, after any header; later sectors are read
// from offset 0. With a start of 9, a length of 1500 is read as 501 + 510 + 489 bytes from three
// sectors. When there is a fault, the data is what the readable sectors hold: if the link after
// the first of them is bad, that is 501 bytes.
ChainData read_chain(const DiskImage& disk, EntryView entry, std::size_t length,
                     std::size_t start) {
  ChainWalk walk = walk_chain(disk, entry_first_track(entry), entry_first_sector_number(entry));
  ChainData read;
  read.fault = chain_fault(disk, walk, chain_sector_count(length, start));
  std::size_t sectors = read.fault ? static_cast<std::size_t>(read.fault->readable) : walk.sectors.size();
  std::size_t remaining = length;
  // The chain holds at most every sector of the disk, whatever the length says.
  read.data.reserve(std::min(remaining, sectors * kSectorDataSize));
  // Stops once the length is met, so the spare sectors of a longer chain are not read.
  for (std::size_t i = 0; i < sectors && remaining > 0; ++i) {
    std::span<const std::uint8_t> bytes = sector_bytes(disk, walk.sectors[i].first, walk.sectors[i].second);
    std::size_t from = i == 0 ? start : 0;
    std::size_t take = std::min(remaining, kSectorDataSize - from);
    auto first = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    read.data.insert(read.data.end(), first, first + static_cast<std::ptrdiff_t>(take));
    remaining -= take;
  }
  return read;
}

// For callers that want all of the data or nothing: the bytes read before a fault are dropped.
std::optional<std::vector<std::uint8_t>> read_chain_data(const DiskImage& disk,
                                                         EntryView entry,
                                                         std::size_t length, std::size_t start) {
  ChainData read = read_chain(disk, entry, length, start);
  if (read.fault) return std::nullopt;
  return std::move(read.data);
}

// The caller must pass enough sectors for the data, as bytes left over are not reported. Each
// sector must also have a map position, since the result is dereferenced unchecked. Bits are only
// added to `map`, so it must be clear beforehand if it is to show this chain alone.
void write_chain(DiskImage& disk, std::span<const std::uint8_t> data, const SectorList& sectors,
                 std::size_t first_offset, std::span<std::uint8_t, kSectorMapSize> map) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, sectors[i].first, sectors[i].second);
    std::size_t start = i == 0 ? first_offset : 0;
    std::size_t take = std::min(data.size() - done, kSectorDataSize - start);
    // With no bytes left the copy is skipped, but the sector still gets its link and its map bit,
    // so an empty file keeps its one sector. Bytes of a sector that the data does not reach are
    // left as they were.
    if (take > 0) std::memcpy(&bytes[start], data.data() + done, take);
    done += take;
    bool last = i + 1 == sectors.size();
    // The last sector gets the link 0, 0, which walk_chain takes as the end of the chain.
    bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
    bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    map_set(map, *map_position(sectors[i].first, sectors[i].second));
  }
}
