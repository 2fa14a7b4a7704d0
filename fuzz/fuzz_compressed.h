// The input of fuzz_compressed: 4 bytes of the entry's fields, then the stored bytes. Byte 0:
// bits 0 and 1 the save mode (00 plain, 01 save mode 2, 10 unknown, 11 save mode 3), bit 2 set
// for a SCREEN$ file (else CODE), bits 3 and 4 the screen mode less 1; bytes 1 to 3 the length,
// low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fs/compressed_save.h"
#include "fs/layout.h"

inline constexpr std::size_t kFuzzCompressedFields = 4;
inline constexpr std::uint8_t kFuzzCompressedScreen = 0x04;

// The fields an input's first 4 bytes give.
inline CompressedFields fuzz_compressed_fields(std::span<const std::uint8_t, kFuzzCompressedFields> bytes) {
  return {.mode = static_cast<SaveMode>(bytes[0] & 3),
          .type = (bytes[0] & kFuzzCompressedScreen) != 0 ? kTypeScreen : kTypeCode,
          .length = bytes[1] | static_cast<std::uint32_t>(bytes[2]) << 8 |
                    static_cast<std::uint32_t>(bytes[3]) << 16,
          .screen_mode = (bytes[0] >> 3 & 3) + 1};
}

// An input of those fields and stored bytes.
inline std::vector<std::uint8_t> fuzz_compressed_input(const CompressedFields& fields,
                                                       std::span<const std::uint8_t> stored) {
  std::vector<std::uint8_t> input = {
      static_cast<std::uint8_t>(static_cast<int>(fields.mode) |
                                (fields.type == kTypeScreen ? kFuzzCompressedScreen : 0) |
                                (fields.screen_mode - 1) << 3),
      static_cast<std::uint8_t>(fields.length), static_cast<std::uint8_t>(fields.length >> 8),
      static_cast<std::uint8_t>(fields.length >> 16)};
  input.insert(input.end(), stored.begin(), stored.end());
  return input;
}
