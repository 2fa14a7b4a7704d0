// Clearing memory on POSIX systems: on Linux, a private page given back with MADV_DONTNEED
// reads as zero from then on, so the whole pages of a block are dropped rather than written;
// elsewhere (where that promise is not made) and for the partial pages, memset.
#include "host/zero_memory.h"

#include <unistd.h>

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void clear_to_zero(std::span<std::uint8_t> block) {
#if defined(__linux__)
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block.data());
  const std::uintptr_t end = start + block.size();
  const std::uintptr_t first_page = (start + page - 1) / page * page;
  const std::uintptr_t end_page = end / page * page;
  if (page > 0 && first_page < end_page &&
      madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_DONTNEED) == 0) {
    std::memset(block.data(), 0, first_page - start);
    std::memset(reinterpret_cast<void*>(end_page), 0, end - end_page);
    return;
  }
#endif
  if (!block.empty()) std::memset(block.data(), 0, block.size());
}
