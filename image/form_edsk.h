// The CPC disk files: the extended form (EDSK) and the older one (DSK). A 256-byte disk header
// (with, in EDSK, a table of each track block's size), then one block per track, cylinder by
// cylinder, each a 256-byte track header listing its sectors, then their data in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"
#include "image/form_layout.h"

bool starts_edsk(std::span<const std::uint8_t> first_bytes);
bool starts_dsk(std::span<const std::uint8_t> first_bytes);

// Where each sector lies, placed by its id; a track that is not ten 512-byte sectors numbered
// 1 to 10 of its own cylinder without error flags is odd: its sectors are placed as far as
// they go and missing ones read as zero. A Failure when the header is not this geometry, the
// track table or a track's sectors point past the end, or a track header is missing.
Result<LayoutPlan> edsk_plan(std::span<const std::uint8_t> bytes);

// A disk file of zero sectors as a CPC emulator writes one: every track ten 512-byte sectors,
// ids in the skew of its cylinder. extended: EDSK, otherwise the older DSK.
std::vector<std::uint8_t> new_edsk_bytes(bool extended);
