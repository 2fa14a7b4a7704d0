// The two 16-bit CRCs of the track forms: CRC-CCITT over the ID and data fields of an MFM track,
// and Teledisk's over its headers and sector data.
#pragma once

#include <cstdint>
#include <span>

// Polynomial 0x1021, most significant bit first, from `start` (0xFFFF before the first sync).
std::uint16_t crc_ccitt(std::span<const std::uint8_t> bytes, std::uint16_t start = 0xFFFF);

// Polynomial 0xA097 from 0, most significant bit first.
std::uint16_t teledisk_crc(std::span<const std::uint8_t> bytes);
