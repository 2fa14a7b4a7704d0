// Digests of a file's content: MD5 and SHA-1 as the catalogue lists them, and a fast
// fingerprint that sorts a whole collection's files into candidates for being the same.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;

// MD5 (RFC 1321) of bytes fed in any number of pieces.
class Md5 {
 public:
  Md5();
  void add(std::span<const std::uint8_t> bytes);
  Md5Digest finish();  // once; the object is spent after it

 private:
  void block(const std::uint8_t* data);
  std::array<std::uint32_t, 4> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;
};

// SHA-1 (FIPS 180-4) of bytes fed in any number of pieces.
class Sha1 {
 public:
  Sha1();
  void add(std::span<const std::uint8_t> bytes);
  Sha1Digest finish();  // once; the object is spent after it

 private:
  void block(const std::uint8_t* data);
  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_size_ = 0;
  std::uint64_t length_ = 0;
};

Md5Digest md5(std::span<const std::uint8_t> bytes);
Sha1Digest sha1(std::span<const std::uint8_t> bytes);

// Lower-case hexadecimal, two digits a byte, as md5sum and sha1sum print digests.
std::string digest_hex(std::span<const std::uint8_t> digest);

// 128 bits that two equal byte strings always share and two different ones share by chance
// alone, at several gigabytes a second: for finding which of thousands of files may be the
// same before a cryptographic digest confirms it. No protection against strings made to
// collide; what it groups must be confirmed.
struct Fingerprint {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const Fingerprint&) const = default;
  auto operator<=>(const Fingerprint&) const = default;
};
Fingerprint fingerprint(std::span<const std::uint8_t> bytes);
