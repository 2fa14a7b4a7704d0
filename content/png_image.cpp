// Pictures written as PNG files, through stb_image_write (header-only; its code is compiled
// here, in memory only, with no file access of its own).
#include "content/png_image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

constexpr int kRgbChannels = 3;

// Appends what the encoder writes to the vector that `context` points to.
void append_bytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> png_bytes(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<std::size_t>(picture.width) *
                                static_cast<std::size_t>(picture.height) * kRgbChannels)
    return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (stbi_write_png_to_func(append_bytes, &bytes, picture.width, picture.height, kRgbChannels,
                             picture.rgb.data(), picture.width * kRgbChannels) == 0)
    return std::nullopt;
  return bytes;
}
