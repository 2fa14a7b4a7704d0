// Teledisk's "advanced" compression: LZSS over a 4096-byte window, its literals and copy
// lengths coded by an adaptive Huffman tree, with no length before the data. Everything of a
// file after its 12-byte header is one such stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/result.h"

// The stream expanded until its bits run out (the last few may decode to bytes past the end of
// what was packed). A Failure when it would expand past limit bytes.
Result<std::vector<std::uint8_t>> td0_expand(std::span<const std::uint8_t> packed, std::size_t limit);

// bytes packed into a stream td0_expand expands to them (and perhaps a few bytes more).
std::vector<std::uint8_t> td0_pack(std::span<const std::uint8_t> bytes);
