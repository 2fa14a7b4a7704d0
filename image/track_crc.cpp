// The CRCs by table, a byte at a time: every sector of an image passes through one on each read.
#include "image/track_crc.h"

#include <array>

namespace {

using Table = std::array<std::uint16_t, 256>;

constexpr Table table_of(std::uint16_t polynomial) {
  Table table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ polynomial : crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr Table kCcitt = table_of(0x1021);
constexpr Table kTeledisk = table_of(0xA097);

std::uint16_t crc16_msb_first(std::span<const std::uint8_t> bytes, std::uint16_t crc, const Table& table) {
  for (std::uint8_t byte : bytes) crc = static_cast<std::uint16_t>((crc << 8) ^ table[(crc >> 8) ^ byte]);
  return crc;
}

}  // namespace

std::uint16_t crc_ccitt(std::span<const std::uint8_t> bytes, std::uint16_t start) {
  return crc16_msb_first(bytes, start, kCcitt);
}

std::uint16_t teledisk_crc(std::span<const std::uint8_t> bytes) {
  return crc16_msb_first(bytes, 0, kTeledisk);
}
