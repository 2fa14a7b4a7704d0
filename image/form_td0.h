// Teledisk (.td0): a 12-byte header, then (compressed as one stream when the signature is `td`)
// an optional comment, and for each track a header and its sectors, each a header (the ID
// field, flags, and a check byte of its data) and a data block packed by one of three methods;
// a track header whose sector count is 0xFF ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/result.h"
#include "image/track_file.h"

// The signature (TD or td) and a header whose check matches.
bool starts_td0(std::span<const std::uint8_t> first_bytes);

// Every track's sectors; a sector whose data fails its check, or that Teledisk read with a CRC
// error or without data, is damage. A change is written back into the sectors it changes, the
// rest kept (and the whole packed again when the file was).
Result<std::unique_ptr<TrackFile>> read_td0(std::span<const std::uint8_t> bytes);

// A new file (not compressed): every track ten sectors in the skew of its cylinder.
std::vector<std::uint8_t> new_td0(std::span<const std::uint8_t, kImageSize> image);

// The sector data of a data block (its length, method and what follows), for tests: a Failure
// when it does not fill exactly `size` bytes.
Result<std::vector<std::uint8_t>> td0_block_data(std::span<const std::uint8_t> block, std::size_t size);
