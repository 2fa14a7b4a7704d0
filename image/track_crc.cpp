// Bitwise CRCs: the inputs are a few kilobytes a track, so tables would buy nothing here.
#include "image/track_crc.h"

namespace {

std::uint16_t crc16_msb_first(std::span<const std::uint8_t> bytes, std::uint16_t crc,
                              std::uint16_t polynomial) {
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ polynomial : crc << 1);
  }
  return crc;
}

}  // namespace

std::uint16_t crc_ccitt(std::span<const std::uint8_t> bytes, std::uint16_t start) {
  return crc16_msb_first(bytes, start, 0x1021);
}

std::uint16_t teledisk_crc(std::span<const std::uint8_t> bytes) {
  return crc16_msb_first(bytes, 0, 0xA097);
}
