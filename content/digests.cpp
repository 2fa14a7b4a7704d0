// MD5, SHA-1 and the fast fingerprint of a file's content.
#include "content/digests.h"


#include <bit>
#include <cstring>

#include "content/sha1_blocks.h"

namespace {

// Computes MD5 and SHA-1 over bytes that arrive in pieces, and a 128-bit fingerprint over bytes
// given at once. In both digests add goes through feed, which hands whole 64-byte blocks to the
// compression and keeps the remainder in the object's pending buffer. finish sends the padding
// down the same path, which completes the last block, and then writes the state out as bytes. The
// state has then absorbed the padding, so an object gives one digest. The fingerprint keeps no
// object and shares only the little-endian loading with MD5.
std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}
std::uint64_t load_le64(const std::uint8_t* p) {
  return std::uint64_t{load_le32(p)} | std::uint64_t{load_le32(p + 4)} << 32;
}

// Feeds bytes to a function of whole 64-byte blocks (a pointer and their count) through a
// pending buffer; shared by both digests.
template <typename Blocks>
void feed(std::span<const std::uint8_t> bytes, std::array<std::uint8_t, 64>& pending,
          std::size_t& pending_size, std::uint64_t& length, Blocks blocks) {
  length += bytes.size();
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  if (left == 0) return;  // and an empty span may hold no pointer at all
  // A partly filled block is completed first, so blocks are compressed in the order of the
  // message. With 60 bytes pending and 10 new ones, 4 complete the block and 6 become the new
  // pending bytes.
  if (pending_size > 0) {
    std::size_t take = std::min(left, 64 - pending_size);
    std::memcpy(pending.data() + pending_size, at, take);
    pending_size += take;
    at += take;
    left -= take;
    // Still short of a block, so all the input has been taken; going on would set pending_size to
    // 0 and lose the bytes just stored.
    if (pending_size < 64) return;
    blocks(pending.data(), 1);
    pending_size = 0;
  }
  // Whole blocks are read straight from the caller's bytes, without a copy through the buffer.
  if (left >= 64) blocks(at, left / 64);
  at += left / 64 * 64;
  left %= 64;
  if (left > 0) std::memcpy(pending.data(), at, left);
  pending_size = left;
}

// The padding both digests end with: 0x80, zeros, and the length in bits in the last 8 bytes
// of a block, little-endian for MD5 and big-endian for SHA-1.
std::array<std::uint8_t, 72> padding(std::uint64_t length, std::size_t pending_size,
                                     bool big_endian, std::size_t& size) {
  std::array<std::uint8_t, 72> pad{};
  pad[0] = 0x80;
  // The 0x80 and the 8 length bytes need 9 bytes, so a block with 56 or more pending spills into
  // another. 55 pending gives 9 bytes of padding and ends at 64; 56 gives 72, the most there can
  // be, and ends at 128.
  size = (pending_size < 56 ? 56 - pending_size : 120 - pending_size) + 8;
  std::uint64_t bits = length * 8;
  for (int i = 0; i < 8; ++i) {
    int shift = big_endian ? 56 - 8 * i : 8 * i;
    pad[size - 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> shift);
  }
  return pad;
}

// Indexed by step number, 0 to 63, so the order matters.
constexpr std::array<std::uint32_t, 64> kMd5Constants = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::block(const std::uint8_t* data) {
  // The 64 steps written out, four rounds of sixteen: a loop that chose the function and the
  // word at each step cost the catalogue twice the time.
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le32(data + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Writes its result into w alone. The macro below changes which variable plays which part
  // instead of moving the values, and after four steps each is back in its first role.
  auto step = [](std::uint32_t& w, std::uint32_t x, std::uint32_t f, std::uint32_t word,
                 std::uint32_t constant, int shift) {
    w = x + std::rotl(w + f + word + constant, shift);
  };
#define DSKUTIL_MD5_ROUND(F, g0, g1, g2, g3, s0, s1, s2, s3, i)                     \
  step(a, b, F(b, c, d), m[g0], kMd5Constants[i], s0);                              \
  step(d, a, F(a, b, c), m[g1], kMd5Constants[i + 1], s1);                          \
  step(c, d, F(d, a, b), m[g2], kMd5Constants[i + 2], s2);                          \
  step(b, c, F(c, d, a), m[g3], kMd5Constants[i + 3], s3);
  // Picks y's bits where x is 1 and z's where it is 0, without needing a NOT; f2 picks x or y by z
  // in the same way.
  auto f1 = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); };
  auto f2 = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); };
  auto f3 = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
  auto f4 = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); };
  // The first four arguments after the function are word numbers. For step j of a round they run
  // j, 5j+1, 3j+5 and 7j, modulo 16, in rounds one to four: step 20 has j = 4 in round two, and 21
  // modulo 16 is word 5.
  DSKUTIL_MD5_ROUND(f1, 0, 1, 2, 3, 7, 12, 17, 22, 0)
  DSKUTIL_MD5_ROUND(f1, 4, 5, 6, 7, 7, 12, 17, 22, 4)
  DSKUTIL_MD5_ROUND(f1, 8, 9, 10, 11, 7, 12, 17, 22, 8)
  DSKUTIL_MD5_ROUND(f1, 12, 13, 14, 15, 7, 12, 17, 22, 12)
  DSKUTIL_MD5_ROUND(f2, 1, 6, 11, 0, 5, 9, 14, 20, 16)
  DSKUTIL_MD5_ROUND(f2, 5, 10, 15, 4, 5, 9, 14, 20, 20)
  DSKUTIL_MD5_ROUND(f2, 9, 14, 3, 8, 5, 9, 14, 20, 24)
  DSKUTIL_MD5_ROUND(f2, 13, 2, 7, 12, 5, 9, 14, 20, 28)
  DSKUTIL_MD5_ROUND(f3, 5, 8, 11, 14, 4, 11, 16, 23, 32)
  DSKUTIL_MD5_ROUND(f3, 1, 4, 7, 10, 4, 11, 16, 23, 36)
  DSKUTIL_MD5_ROUND(f3, 13, 0, 3, 6, 4, 11, 16, 23, 40)
  DSKUTIL_MD5_ROUND(f3, 9, 12, 15, 2, 4, 11, 16, 23, 44)
  DSKUTIL_MD5_ROUND(f4, 0, 7, 14, 5, 6, 10, 15, 21, 48)
  DSKUTIL_MD5_ROUND(f4, 12, 3, 10, 1, 6, 10, 15, 21, 52)
  DSKUTIL_MD5_ROUND(f4, 8, 15, 6, 13, 6, 10, 15, 21, 56)
  DSKUTIL_MD5_ROUND(f4, 4, 11, 2, 9, 6, 10, 15, 21, 60)
#undef DSKUTIL_MD5_ROUND
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::add(std::span<const std::uint8_t> bytes) {
  feed(bytes, pending_, pending_size_, length_, [this](const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) block(data + 64 * i);
  });
}

Md5Digest Md5::finish() {
  std::size_t size = 0;
  // Made before add runs, because add changes both the length and the pending count it depends on.
  // The padding ends exactly on a block, so afterwards nothing is pending and state_ holds the
  // whole message.
  auto pad = padding(length_, pending_size_, false, size);
  std::uint64_t length = length_;
  add(std::span(pad.data(), size));
  length_ = length;
  Md5Digest digest;
  // Low byte first: a state word 0x67452301 would come out as 01 23 45 67.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  return digest;
}

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1::block(const std::uint8_t* data) {
  // The schedule kept in 16 words, each made as it is needed, and the rounds unrolled by the
  // compiler from constant bounds.
  std::uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  // Must be called once for each i in rising order, since from 16 on each new word overwrites the
  // one 16 places back. The indexes are i-3, i-8, i-14 and i-16 modulo 16: for i = 16, words 13,
  // 8, 2 and 0, with the result stored in 0.
  auto word = [&w](int i) {
    if (i < 16) return w[i];
    std::uint32_t next = std::rotl(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
    w[i & 15] = next;
    return next;
  };
  // f is worked out from b, c and d before the call, so it sees their values from before this step
  // moves them along.
  auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t x) {
    std::uint32_t t = std::rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  };
  for (int i = 0; i < 20; ++i) step(d ^ (b & (c ^ d)), 0x5A827999, word(i));
  for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ED9EBA1, word(i));
  for (int i = 40; i < 60; ++i) step((b & c) | (d & (b | c)), 0x8F1BBCDC, word(i));
  for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xCA62C1D6, word(i));
  // Added to the state from before the block, not put in its place, which chains each block to
  // those before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

void Sha1::add(std::span<const std::uint8_t> bytes) {
  feed(bytes, pending_, pending_size_, length_, [this](const std::uint8_t* data, std::size_t count) {
    // True skips the portable loop, so it has to mean that all count blocks are already in state_;
    // after false the loop starts from state_ as it stands.
    if (sha1_blocks_by_processor(state_, data, count)) return;
    for (std::size_t i = 0; i < count; ++i) block(data + 64 * i);
  });
}

Sha1Digest Sha1::finish() {
  std::size_t size = 0;
  auto pad = padding(length_, pending_size_, true, size);
  add(std::span(pad.data(), size));
  Sha1Digest digest;
  // High byte first, the reverse of MD5's order.
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  return digest;
}

Md5Digest md5(std::span<const std::uint8_t> bytes) {
  Md5 digest;
  digest.add(bytes);
  return digest.finish();
}

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
  Sha1 digest;
  digest.add(bytes);
  return digest.finish();
}

std::string digest_hex(std::span<const std::uint8_t> digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

namespace {

// The 128-bit product of two words, folded to 64 bits: the mixing step of the fingerprint.
__extension__ typedef unsigned __int128 Product;

std::uint64_t folded_product(std::uint64_t a, std::uint64_t b) {
  // One factor is widened before multiplying; otherwise the high 64 bits would be lost before the
  // fold.
  Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kSeeds[4] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL,
                                     0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL};

}  // namespace

Fingerprint fingerprint(std::span<const std::uint8_t> bytes) {
  // Four lanes over 64 bytes a step, each a chain of its own so that their products run side by
  // side; the length enters at the start, so strings that differ only in trailing zeros differ.
  const auto size = static_cast<std::uint64_t>(bytes.size());
  std::uint64_t lane[4] = {kSeeds[0] ^ size, kSeeds[1] ^ std::rotl(size, 16),
                           kSeeds[2] ^ std::rotl(size, 32), kSeeds[3] ^ std::rotl(size, 48)};
  auto mix = [&](int k, const std::uint8_t* at) {
    std::uint64_t a = load_le64(at), b = load_le64(at + 8);
    // Adding the rotated old value carries the lane's history on even when a factor is zero and
    // the product vanishes.
    lane[k] = folded_product(a ^ kSeeds[k] ^ lane[k], b ^ kSeeds[(k + 2) & 3]) + std::rotl(lane[k], 23);
  };
  const std::uint8_t* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 64; at += 64, left -= 64)
    for (int k = 0; k < 4; ++k) mix(k, at + 16 * k);
  int k = 0;
  // At most three 16-byte pieces are left, for lanes 0 to 2. Of 100 bytes, 64 go through the loop
  // above, 32 into lanes 0 and 1, and the last 4 into lane 2 by way of the tail.
  for (; left >= 16; at += 16, left -= 16, ++k) mix(k, at);
  std::uint8_t tail[16] = {};
  if (left > 0) std::memcpy(tail, at, left);
  // At most 15 bytes remain, so byte 15 is still zero and can hold their count. The tail is mixed
  // in even when nothing remains.
  tail[15] ^= static_cast<std::uint8_t>(left);
  mix(k & 3, tail);
  std::uint64_t one = lane[0] ^ std::rotl(lane[2], 31), two = lane[1] ^ std::rotl(lane[3], 17);
  one = folded_product(one ^ kSeeds[2], two ^ kSeeds[3]) + lane[2];
  // Uses the new value of one, so the order of these two lines is part of the result.
  two = folded_product(two ^ kSeeds[0], one ^ kSeeds[1]) + lane[3];
  return {folded_product(one ^ kSeeds[1], two ^ kSeeds[2]),
          folded_product(two ^ kSeeds[3], one ^ kSeeds[0])};
}
