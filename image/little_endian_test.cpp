// The little-endian readers and writers: every byte in its place, the top bits kept.
#include "image/little_endian.h"

#include <array>

#include <gtest/gtest.h>

namespace {

// Known bytes are read and written at several offsets, with high bits set so that a lost or
// sign-extended top byte shows. Neighbouring bytes are checked too, to catch a write that strays
// outside its field.
TEST(LittleEndian, ReadsLowByteFirstAtAnOffsetWithTheTopBitsKept) {
  const std::array<std::uint8_t, 10> bytes = {0xAA, 0x01, 0x82, 0x83, 0x84,
                                              0x85, 0x86, 0x87, 0xF8, 0xBB};
  EXPECT_EQ(read_le16(bytes, 1), 0x8201);
  EXPECT_EQ(read_le32(bytes, 1), 0x84838201u);
  EXPECT_EQ(read_le64(bytes, 1), 0xF887868584838201u);
  EXPECT_EQ(read_le16(bytes), 0x01AA);
}

TEST(LittleEndian, WritesAndAppendsWhatTheReadersReadBackTouchingNothingElse) {
  std::array<std::uint8_t, 12> bytes{};
  bytes.fill(0x55);
  write_le16(bytes, 1, 0xFEDC);
  write_le32(bytes, 3, 0x89ABCDEF);
  EXPECT_EQ(bytes[0], 0x55);
  EXPECT_EQ(bytes[1], 0xDC);
  EXPECT_EQ(bytes[2], 0xFE);
  EXPECT_EQ(read_le32(bytes, 3), 0x89ABCDEFu);
  EXPECT_EQ(bytes[7], 0x55);
  // Fills bytes 4 to 11, up to the array's end, over most of the 32-bit field; byte 3 must keep
  // that field's low byte, 0xEF.
  write_le64(bytes, 4, 0x8000000000000001u);
  EXPECT_EQ(read_le64(bytes, 4), 0x8000000000000001u);
  EXPECT_EQ(bytes[3], 0xEF);

  std::vector<std::uint8_t> out = {7};
  append_le16(out, 0x0102);
  append_le32(out, 0x03040506);
  append_le64(out, 0xFF00000000000000u);
  // 1 + 2 + 4 + 8 bytes, so the fields start at 1, 3 and 7.
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[1], 0x02);
  EXPECT_EQ(read_le32(out, 3), 0x03040506u);
  EXPECT_EQ(read_le64(out, 7), 0xFF00000000000000u);
}

}  // namespace
