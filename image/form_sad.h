// The SAD form: a 22-byte header (a signature and the geometry: sides, cylinders, sectors per
// track, sector size / 64), then the sectors in side-major order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"
#include "image/form_layout.h"

inline constexpr std::size_t kSadHeaderSize = 22;
inline constexpr std::size_t kSadSize = kSadHeaderSize + kImageSize;  // 819222

bool starts_sad(std::span<const std::uint8_t> first_bytes);

// The plan of a SAD file of `size` bytes (none when not known yet) whose first 22 bytes are
// header; a Failure for another geometry or a length that disagrees with it.
Result<LayoutPlan> sad_plan(std::span<const std::uint8_t> header,
                            std::optional<std::uint64_t> size);

// A SAD file of zero sectors, with this geometry's header.
std::vector<std::uint8_t> new_sad_bytes();
