// MD5 and SHA-1 against their standard test vectors, fed whole and in pieces, and the
// fingerprint's one promise: equal bytes, equal fingerprints.
#include "content/digests.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
  std::string input;
  const char* md5;
  const char* sha1;
};

// RFC 1321's suite for MD5 and FIPS 180's examples for SHA-1, each computed for both.
const std::vector<Vector>& vectors() {
  static const std::vector<Vector> table = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
       "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
       "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f", "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  return table;
}

TEST(Digests, standard_vectors_whole_and_in_pieces) {
  for (const Vector& vector : vectors()) {
    SCOPED_TRACE(vector.input.substr(0, 40));
    EXPECT_EQ(digest_hex(md5(bytes_of(vector.input))), vector.md5);
    EXPECT_EQ(digest_hex(sha1(bytes_of(vector.input))), vector.sha1);
    // Pieces of every size around the 64-byte block and the 56 bytes where padding spills.
    for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
      Md5 m;
      Sha1 s;
      for (std::size_t at = 0; at < vector.input.size(); at += piece) {
        auto part = bytes_of(vector.input).subspan(at, std::min(piece, vector.input.size() - at));
        m.add(part);
        s.add(part);
      }
      EXPECT_EQ(digest_hex(m.finish()), vector.md5) << piece;
      EXPECT_EQ(digest_hex(s.finish()), vector.sha1) << piece;
    }
  }
}

TEST(Digests, an_empty_span_without_a_pointer) {
  // What a file of no bytes gives: no data pointer at all (found by fuzz_collection).
  EXPECT_EQ(digest_hex(md5(std::span<const std::uint8_t>())), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(digest_hex(sha1(std::span<const std::uint8_t>())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(fingerprint(std::span<const std::uint8_t>()), fingerprint(std::vector<std::uint8_t>()));
}

TEST(Digests, padding_boundaries_agree_with_pieces) {
  // Every length from 0 to 200: one piece and byte by byte give the same digest.
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(200);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  for (std::size_t length = 0; length <= data.size(); ++length) {
    auto whole = std::span(data).first(length);
    Md5 m;
    Sha1 s;
    for (std::uint8_t byte : whole) {
      m.add(std::span(&byte, 1));
      s.add(std::span(&byte, 1));
    }
    EXPECT_EQ(m.finish(), md5(whole)) << length;
    EXPECT_EQ(s.finish(), sha1(whole)) << length;
  }
}

TEST(Fingerprint, equal_bytes_equal_and_a_changed_byte_or_length_differs) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> data(5000);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> copy = data;
  EXPECT_EQ(fingerprint(data), fingerprint(copy));
  for (std::size_t at : {0u, 7u, 15u, 16u, 4095u, 4999u}) {
    copy[at] ^= 1;
    EXPECT_NE(fingerprint(data), fingerprint(copy)) << at;
    copy[at] ^= 1;
  }
  // Zeros of different lengths, and a trailing zero added.
  std::vector<std::uint8_t> zeros(100, 0), more(101, 0);
  EXPECT_NE(fingerprint(zeros), fingerprint(more));
  EXPECT_NE(fingerprint({}), fingerprint(std::span(zeros).first(1)));
}

}  // namespace
