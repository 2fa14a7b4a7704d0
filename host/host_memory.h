// Memory asked of the host system in a particular shape.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of `size` bytes (at most 2 MiB), cleared to zero, that thousands of images are read
// into one after another: on Linux it is asked to be one large page, since with small pages
// the system's copies into a block spread over 800 KB cost more than the reads they serve.
// Elsewhere it comes from calloc. Freed with std::free; nullptr when memory cannot be had.
std::uint8_t* allocate_large_page_block(std::size_t size);

// For a run over thousands of images: memory freed after one image is kept for the next
// instead of being handed back to the system and faulted in again (glibc trims the heap's top
// once 128 KiB of it is free, and one listing's text and tables are about that much). A
// megabyte more is asked for each time the heap grows, and kept when it shrinks; none of it is
// resident until used. Nothing elsewhere.
void keep_freed_memory_for_reuse();
