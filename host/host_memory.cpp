// Memory in a large page where the host system gives one.
#include "host/host_memory.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

std::uint8_t* allocate_large_page_block(std::size_t size) {
#if defined(__linux__)
  constexpr std::size_t kLargePage = std::size_t{2} << 20;  // holds the image's 800 KB
  if (size > kLargePage) return nullptr;
  void* block = std::aligned_alloc(kLargePage, kLargePage);
  if (block == nullptr) return nullptr;
  madvise(block, kLargePage, MADV_HUGEPAGE);  // a hint: without it the block still works
  std::memset(block, 0, size);
  return static_cast<std::uint8_t*>(block);
#else
  return static_cast<std::uint8_t*>(std::calloc(size, 1));
#endif
}

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 1 << 20);
#endif
}
