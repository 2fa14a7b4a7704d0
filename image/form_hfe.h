// HFE, the track image floppy emulators take: a 512-byte header, a list of where each
// cylinder's data lies, then the data in 512-byte blocks, the first half of each for side 0 and
// the second for side 1, each side's MFM cells 8 to a byte, the first in time in bit 0. In v3
// (HXCHFEV3) a byte whose low nibble is all ones is an opcode (index, bit rate, skipped or weak
// cells); v1 (HXCPICFE) holds only cells.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/result.h"
#include "image/track_file.h"

// kHfe for the v1 signature, kHfeV3 for v3.
std::optional<ImageLayout> hfe_form_of(std::span<const std::uint8_t> first_bytes);

// Every track's sectors, wherever they lie in its cells. A change is written into the cells of
// the data fields it changes (and their CRCs), every other bit of the file kept.
Result<std::unique_ptr<TrackFile>> read_hfe(std::span<const std::uint8_t> bytes);

// A new file of 80 cylinders and 2 sides at 250 kbit/s, each track laid out as this disk's
// format writes it (gaps, syncs, marks, CRCs, the skew of one sector per cylinder), in v1, or
// in v3 (an index and bit-rate opcode before the same cells).
std::vector<std::uint8_t> new_hfe(std::span<const std::uint8_t, kImageSize> image, bool v3);

// The cells of one track side as new_hfe lays it out: cylinder, side, its ten sectors' data in
// id order.
std::vector<std::uint8_t> hfe_track_cells(int cylinder, int side,
                                          std::span<const std::uint8_t> track_data);

// The same as one side's stream of the file new_hfe writes: packed 8 cells to a byte, after
// the v3 opcodes.
std::vector<std::uint8_t> hfe_track_stream(int cylinder, int side,
                                           std::span<const std::uint8_t> track_data, bool v3);

// A file holding the given streams, cylinder by cylinder, each side's bytes as they stand in
// the file (v3 opcodes included), the shorter side padded to the longer and both to the end of
// the cylinder's blocks; its header as new_hfe's.
using HfeCylinder = std::array<std::vector<std::uint8_t>, 2>;
std::vector<std::uint8_t> hfe_from_streams(const std::vector<HfeCylinder>& cylinders, bool v3);
