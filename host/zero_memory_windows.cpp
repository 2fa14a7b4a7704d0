// Clearing memory on Windows: the block is written with zeros (the system's ways of giving
// pages back do not promise they read as zero after).
#include "host/zero_memory.h"

#include <cstring>

void clear_to_zero(std::span<std::uint8_t> block) {
  if (!block.empty()) std::memset(block.data(), 0, block.size());
}
