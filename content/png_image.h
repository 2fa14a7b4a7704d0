// Pictures written as PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "content/screen_pixels.h"

// The picture as the bytes of a PNG file: 8-bit RGB, not interlaced, fully opaque. None when
// it cannot be made (a picture without pixels, or no memory for it).
std::optional<std::vector<std::uint8_t>> png_bytes(const Picture& picture);
