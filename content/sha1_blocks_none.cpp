// SHA-1 by the processor: none on a processor without SHA instructions (WebAssembly, others).
#include "content/sha1_blocks.h"

bool sha1_blocks_by_processor(std::array<std::uint32_t, 5>&, const std::uint8_t*, std::size_t) {
  return false;
}
