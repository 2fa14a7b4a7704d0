// The side-major form (.img): all of side 0, cylinders 0 to 79, then all of side 1. Nothing in
// its 819200 bytes says which of the two orders a file is in, so the name decides; what the
// content suggests is only evidence, for a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "image/form_layout.h"

// The sectors in side-major order, from `base` on (the SAD form's data follows its header).
LayoutPlan side_major_plan(std::uint64_t base = 0);

// What an image's first file says of the order its 819200 bytes are in: the link at the end
// of the first data sector names the sector after it, or the copy of the first file's header
// in the first entry matches that sector's first bytes, read in one order or the other.
// Whether that contradicts `order` (plain or side-major): the content looks like the other
// order and not like this one. The pieces (the first entry, and the sector each order puts
// first after the directory) are fetched by offset in the file's 819200 bytes: from `held`
// where they were read already, and by `read` only when what is held leaves the answer open,
// this order's sector first. Each returns false when it cannot give the piece.
using OrderBytesRead = std::function<bool(std::size_t offset, std::span<std::uint8_t> into)>;
bool contradicts_order(ImageLayout order, const OrderBytesRead& held, const OrderBytesRead& read);
// The same over the file's 819200 bytes, all held.
bool contradicts_order(ImageLayout order, std::span<const std::uint8_t> bytes);
