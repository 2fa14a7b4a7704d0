// SHA-1's compression of whole 64-byte blocks by the processor's own SHA instructions, where it
// has them: the catalogue digests every byte of a collection, and they take a third of the time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Compresses `count` blocks from `data` into `state` (A to E) and returns true; or returns false,
// having done nothing, where this processor or this build has no SHA instructions.
bool sha1_blocks_by_processor(std::array<std::uint32_t, 5>& state, const std::uint8_t* data,
                              std::size_t count);
