// Map positions, sector numbers and the sectors a length takes.
#include "fs/geometry.h"

#include <algorithm>
#include <bit>

namespace {

// Converts between two orderings of the disk's sectors. Map positions run through side 0's data
// tracks before side 1's, while sector numbers follow the image and change side every ten sectors.
// map_walk moves a walk's bit, byte, track and sector together, so a loop over the map needs no
// division.
constexpr int kSectorsPerCylinder = kSides * kSectorsPerTrack;

}  // namespace

void map_walk(MapWalk& walk) {
  walk.bit_mask <<= 1;
  if (walk.bit_mask == 256) {
    walk.bit_mask = 1;
    ++walk.byte;
  }
  if (++walk.sector == kSectorsPerTrack + 1) {
    walk.sector = 1;
    if (++walk.track == kCylinders) walk.track = kSide1TrackBase;
  }
}

int walk_position(const MapWalk& walk) {
  return walk.byte * 8 + std::countr_zero(static_cast<unsigned>(walk.bit_mask));
}

std::optional<int> map_position(TrackNumber track, SectorNumber sector) {
  if (!is_sector(track, sector) || track < kMapFirstTrack) return std::nullopt;
  if (track >= kSide1TrackBase)
    return kSide0MapPositions + (track - kSide1TrackBase) * kSectorsPerTrack + sector - 1;
  return (track - kMapFirstTrack) * kSectorsPerTrack + sector - 1;
}

std::pair<TrackNumber, SectorNumber> map_position_sector(int position) {
  if (position < kSide0MapPositions)
    return {kMapFirstTrack + position / kSectorsPerTrack, position % kSectorsPerTrack + 1};
  position -= kSide0MapPositions;
  return {kSide1TrackBase + position / kSectorsPerTrack, position % kSectorsPerTrack + 1};
}

int sector_number(TrackNumber track, SectorNumber sector) {
  return static_cast<int>(sector_position(track, sector) / kSectorSize);
}

std::pair<TrackNumber, SectorNumber> numbered_sector(int number) {
  int cylinder = number / kSectorsPerCylinder;
  // Number 10 gives 10 / 10 % 2 = 1, so it is on side 1 of cylinder 0: track 128, sector 1.
  bool side1 = number / kSectorsPerTrack % kSides == 1;
  return {side1 ? kSide1TrackBase + cylinder : cylinder, number % kSectorsPerTrack + 1};
}

std::uint64_t chain_sector_count(std::uint64_t length, std::size_t first_offset) {
  // For 502 bytes after a header, (502 + 9 + 509) / 510 = 2. With length and offset both 0 the
  // division gives 0, which max raises to 1.
  return std::max<std::uint64_t>(1, (length + first_offset + kSectorDataSize - 1) / kSectorDataSize);
}

std::uint64_t file_sector_count(std::uint64_t length) {
  return chain_sector_count(length, kHeaderSize);
}
