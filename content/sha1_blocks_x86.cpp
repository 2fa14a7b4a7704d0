// SHA-1 by the SHA extensions of x86 processors, asked of the processor once; built with them
// enabled for this file alone, and called only where the processor has them.
#include "content/sha1_blocks.h"

#include <cpuid.h>
#include <immintrin.h>

namespace {

// The SHA extensions (CPUID leaf 7, EBX bit 29) and the SSSE3 and SSE4.1 that go with them
// (leaf 1, ECX bits 9 and 19).
bool processor_has_sha() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1u << 9)) == 0 || (c & (1u << 19)) == 0)
    return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & (1u << 29)) != 0;
}

// Message words of a block are big-endian: the bytes of each 16 reversed give four words with
// the first in the highest lane, the order the round instructions take them in.
__m128i load_words(const std::uint8_t* data) {
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), reverse);
}

// Groups `first` to `end` - 1 of four rounds with the round function F (0 to 3): each group's
// words are made from the four groups before it (W[t] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^
// W[t-16])), and its E from the A of four rounds before, the first group's from the state.
template <int F>
void rounds(int first, int end, __m128i (&words)[4], __m128i& abcd, __m128i& before, __m128i e) {
  for (int group = first; group < end; ++group) {
    __m128i& w = words[group & 3];
    if (group >= 4)
      w = _mm_sha1msg2_epu32(
          _mm_xor_si128(_mm_sha1msg1_epu32(w, words[(group + 1) & 3]), words[(group + 2) & 3]),
          words[(group + 3) & 3]);
    __m128i e_and_words = group == 0 ? _mm_add_epi32(e, w) : _mm_sha1nexte_epu32(before, w);
    before = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e_and_words, F);
  }
}

}  // namespace

bool sha1_blocks_by_processor(std::array<std::uint32_t, 5>& state, const std::uint8_t* data,
                              std::size_t count) {
  static const bool has_sha = processor_has_sha();
  if (!has_sha) return false;
  // A in the highest lane, E alone in the highest lane of its own register.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (std::size_t block = 0; block < count; ++block, data += 64) {
    const __m128i abcd_before = abcd, e_before = e;
    __m128i words[4] = {load_words(data), load_words(data + 16), load_words(data + 32),
                        load_words(data + 48)};
    __m128i before = abcd;
    rounds<0>(0, 5, words, abcd, before, e);
    rounds<1>(5, 10, words, abcd, before, e);
    rounds<2>(10, 15, words, abcd, before, e);
    rounds<3>(15, 20, words, abcd, before, e);
    e = _mm_sha1nexte_epu32(before, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
  return true;
}
