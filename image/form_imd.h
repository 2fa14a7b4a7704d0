// ImageDisk (.imd): an ASCII header starting "IMD ", a comment, the byte 0x1A, then a record
// for each track: its mode, cylinder, head, sector count and size, its sectors' ids (and
// cylinders and heads when they differ), then each sector's data record, whose type says
// whether it was read, compressed to one repeated byte, deleted or read with a CRC error.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/result.h"
#include "image/track_file.h"

bool starts_imd(std::span<const std::uint8_t> first_bytes);

// Every track's sectors; a sector with no data or read with a CRC error is damage. A change is
// written back into the records of the sectors it changes, the rest kept byte for byte.
Result<std::unique_ptr<TrackFile>> read_imd(std::span<const std::uint8_t> bytes);

// A new file: every track ten sectors in the skew of its cylinder, each record compressed
// where the sector is one byte repeated.
std::vector<std::uint8_t> new_imd(std::span<const std::uint8_t, kImageSize> image);
