// Sector chains: following a file's links from its first sector, reading its data along them,
// and writing data as a new chain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// Whether a sector belongs to the directory: tracks 0 to 3, and on a longer directory the
// rest of its tracks from track 4 sector 2.
bool is_directory_sector(const DiskImage& disk, TrackNumber track, SectorNumber sector);

// What keeps a file's data from being read whole along its chain: the one judgement that
// every reader and the check make. Only the sectors the length needs count; what the chain
// does past them loses no data.
struct ChainFault {
  enum class Kind {
    kBadFirst,        // the first sector is not on the disk
    kBadLink,         // a link names no sector
    kLoop,            // a link leads back to a sector of the chain
    kIntoDirectory,   // a sector of the chain belongs to the directory
    kShort,           // the chain ends before the length
  };
  Kind kind = Kind::kShort;
  // kBadFirst: the first sector; kBadLink: what the link names; kLoop: the sector met again;
  // kIntoDirectory: the directory's sector.
  std::pair<TrackNumber, SectorNumber> at{};
  std::pair<TrackNumber, SectorNumber> after{};  // kBadLink: the sector whose link it is
  std::uint64_t chain_sectors = 0;  // the sectors on the chain (kBadLink, kLoop, kShort)
  std::uint64_t readable = 0;       // the sectors whose data can be read, before the break
  std::uint64_t needed = 0;         // the sectors the length needs
};

// The fault of a walked chain whose data takes `needed` sectors; none when it holds them all.
std::optional<ChainFault> chain_fault(const DiskImage& disk, const ChainWalk& walk,
                                      std::uint64_t needed);

// The fault of a chain that stops as `end` says (kBadLink, kLoop, or else an end) after
// `sectors` sectors, the last of them `last`, where the length needs `needed`; `stop` as
// ChainWalk::stop. The part of chain_fault that judges the chain's end.
ChainFault chain_end_fault(ChainWalk::End end, std::pair<TrackNumber, SectorNumber> stop,
                           std::pair<TrackNumber, SectorNumber> last, std::uint64_t sectors,
                           std::uint64_t needed);

// The one wording of a fault, which check, get, cat, list, screen and unpack all give:
// "the chain loops back to track 4 sector 10; the chain has 3 sectors where the length needs 5".
std::string chain_fault_text(const ChainFault& fault);

// A file's data read along its chain: all `length` bytes when there is no fault, and otherwise
// those of the sectors before the break, cut there.
struct ChainData {
  std::vector<std::uint8_t> data;
  std::optional<ChainFault> fault;
};
// From the entry's first sector, from offset `start` of it (the header's 9 bytes, or 0 for
// data without a header) and bytes 0 to 509 of each sector after it. The work and the memory
// are bounded by the disk, whatever the length or the links say.
ChainData read_chain(const DiskImage& disk, EntryView entry, std::size_t length,
                     std::size_t start);

// The data of read_chain; none when the chain has a fault.
std::optional<std::vector<std::uint8_t>> read_chain_data(const DiskImage& disk,
                                                         EntryView entry,
                                                         std::size_t length, std::size_t start);

// Fills `sectors` in order with `data`, from byte `first_offset` of the first one and from byte 0
// of the others, each linked to the next and the last to track 0 sector 0, and marks them in
// `map`. `sectors` are at least one and as many as the data needs; the rest of the last sector
// behind the data keeps its bytes.
void write_chain(DiskImage& disk, std::span<const std::uint8_t> data, const SectorList& sectors,
                 std::size_t first_offset, std::span<std::uint8_t, kSectorMapSize> map);
