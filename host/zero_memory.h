// Clearing a large block of the program's memory to zero.
#pragma once

#include <cstdint>
#include <span>

// Sets every byte of the block to zero. The block must be memory the program allocated (from
// malloc, calloc or new). Where the system can, the block's whole pages that are not in memory
// (a fresh block's, never written) are handed back to it instead of being written: they read as
// zero and take memory only when next written. Nothing outside the block changes.
void clear_to_zero(std::span<std::uint8_t> block);
