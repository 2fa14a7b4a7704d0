// The input of fuzz_hard_disk: a hard-disk image file, as it is or as its first bytes followed
// by zero sectors, so that a drive of gigabytes is a few kilobytes of input.
//
//   byte 0, bit 0 clear: the rest of the input is the whole file.
//   byte 0, bit 0 set:   bytes 1 to 4 (little-endian) are a count of zero sectors, at most
//                        kMostFuzzZeroSectors, that follow the rest of the input (from byte 5).
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kFuzzWholeFile = 0;
inline constexpr std::uint8_t kFuzzZerosAfter = 1;
inline constexpr std::uint64_t kMostFuzzZeroSectors = std::uint64_t{1} << 27;  // 64 GiB
