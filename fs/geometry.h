// Where the file system's sectors are: map positions and sector numbers and the sectors they
// stand for, the map walked in order, and the sectors a length takes along a chain.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fs/layout.h"
#include "image/disk_image.h"

// Sectors by track and sector, such as the sectors of a file in chain order.
using SectorList = std::vector<std::pair<TrackNumber, SectorNumber>>;

// A position in the map walked in order, with the track and sector it stands for.
struct MapWalk {
  int bit_mask = 1;
  int byte = 0;
  TrackNumber track = kMapFirstTrack;
  SectorNumber sector = 1;
};

// Advances to the next position: track 79 sector 10 is followed by track 128 sector 1.
void map_walk(MapWalk& walk);

// The map position of a walk (0 to 1559; 1560 once the walk has passed the last sector).
int walk_position(const MapWalk& walk);

// The map position of a data sector (0 to 1559); none for tracks 0 to 3 and for positions
// that name no sector.
std::optional<int> map_position(TrackNumber track, SectorNumber sector);

// The data sector at a map position (0 to 1559): the inverse of map_position.
std::pair<TrackNumber, SectorNumber> map_position_sector(int position);

// A sector's number within the image, 0 to 1599, for a sector that is on the disk.
int sector_number(TrackNumber track, SectorNumber sector);

// The sector of a number that sector_number gives: its inverse.
std::pair<TrackNumber, SectorNumber> numbered_sector(int number);

// The sectors that `length` data bytes take along a chain whose data starts at byte
// `first_offset` of the first sector (9 after a header, 0 without one) and at byte 0 of each
// other, 510 bytes to a sector: always at least the first.
std::uint64_t chain_sector_count(std::uint64_t length, std::size_t first_offset);

// The sectors a file of `length` bytes occupies: 501 bytes in the first, 510 in each other.
std::uint64_t file_sector_count(std::uint64_t length);
