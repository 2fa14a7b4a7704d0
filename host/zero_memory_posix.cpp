// Clearing memory on POSIX systems. On Linux a private page handed back with MADV_DONTNEED
// reads as zero from then on, and one that is not in memory (never written, or swapped out)
// costs nothing to hand back, where writing zeros to it would make it resident again; a page
// that is in memory is written with zeros, which is cheaper than dropping it and taking a
// fault when it is next written. Elsewhere, and for the partial pages at the block's edges,
// memset.
#include "host/zero_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
// Clears the whole pages [first, end) by runs: memset for the runs in memory, MADV_DONTNEED for
// the others, asking the system which pages are in memory a stretch at a time. False (nothing
// changed yet) when it cannot say.
bool clear_whole_pages(std::uintptr_t first, std::uintptr_t end, std::uintptr_t page) {
  constexpr std::size_t kStretch = 256;  // pages asked about at once
  unsigned char resident[kStretch];
  for (std::uintptr_t at = first; at < end;) {
    const std::size_t pages = std::min<std::size_t>((end - at) / page, kStretch);
    if (mincore(reinterpret_cast<void*>(at), pages * page, resident) != 0) {
      if (at == first) return false;
      std::memset(reinterpret_cast<void*>(at), 0, end - at);
      return true;
    }
    std::size_t run = 0;
    while (run < pages) {
      const bool in_memory = (resident[run] & 1) != 0;
      std::size_t next = run + 1;
      while (next < pages && ((resident[next] & 1) != 0) == in_memory) ++next;
      auto* start = reinterpret_cast<std::uint8_t*>(at + run * page);
      const std::size_t size = (next - run) * page;
      if (in_memory || madvise(start, size, MADV_DONTNEED) != 0) std::memset(start, 0, size);
      run = next;
    }
    at += pages * page;
  }
  return true;
}
#endif

}  // namespace

void clear_to_zero(std::span<std::uint8_t> block) {
#if defined(__linux__)
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block.data());
  const std::uintptr_t end = start + block.size();
  const std::uintptr_t first_page = page > 0 ? (start + page - 1) / page * page : end;
  const std::uintptr_t end_page = page > 0 ? end / page * page : end;
  if (first_page < end_page && clear_whole_pages(first_page, end_page, page)) {
    std::memset(block.data(), 0, first_page - start);
    std::memset(reinterpret_cast<void*>(end_page), 0, end - end_page);
    return;
  }
#endif
  if (!block.empty()) std::memset(block.data(), 0, block.size());
}
