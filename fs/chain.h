// Sector chains: following a file's links from its first sector, reading its data along them,
// and writing data as a new chain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fs/directory.h"
#include "fs/geometry.h"

// A sector chain as the links give it, followed from its first sector until a link of
// track 0 sector 0. Each sector is visited once, so a chain that loops ends there.
struct ChainWalk {
  enum class End { kTerminated, kBadFirst, kBadLink, kLoop };
  End end = End::kTerminated;
  SectorList sectors;  // the sectors reached, all on the disk, in chain order
  std::pair<TrackNumber, SectorNumber> stop{};  // kBadFirst/kBadLink: the link; kLoop: the sector met again
};
ChainWalk walk_chain(const DiskImage& disk, TrackNumber track, SectorNumber sector);

// The first `length` data bytes along the chain that starts at the entry's first sector,
// from offset `start` of that sector (the header's 9 bytes, or 0 for data without a header)
// and bytes 0 to 509 of each sector after it. None when the first sector or a link that must
// be followed names no sector of the image. Bounded by the length.
std::optional<std::vector<std::uint8_t>> read_chain_data(const DiskImage& disk,
                                                         DirectoryEntry entry,
                                                         std::size_t length, std::size_t start);

// Fills `sectors` in order with `data`, from byte `first_offset` of the first one and from byte 0
// of the others, each linked to the next and the last to track 0 sector 0, and marks them in
// `map`. `sectors` are at least one and as many as the data needs; the rest of the last sector
// behind the data keeps its bytes.
void write_chain(DiskImage& disk, std::span<const std::uint8_t> data, const SectorList& sectors,
                 std::size_t first_offset, std::span<std::uint8_t, kSectorMapSize> map);
