// Names as typed and as shown.
#include "commands/command_support.h"

#include <gtest/gtest.h>

namespace {

// Round-trips all 256 byte values through escape_name and parse_name_argument, then checks which
// typed names are refused.
TEST(NameEscapes, ShowEveryByteAndReadBack) {
  std::vector<std::uint8_t> all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<std::uint8_t>(byte));
  // Ten bytes at a time, since parse_name_argument refuses longer names; the last slice, from 250,
  // has six.
  for (std::size_t start = 0; start < all.size(); start += 10) {
    std::span<const std::uint8_t> bytes(all.data() + start, std::min<std::size_t>(10, 256 - start));
    std::string shown = escape_name(bytes);
    for (char c : shown) EXPECT_TRUE(c >= 32 && c <= 126);
    EXPECT_EQ(parse_name_argument(shown), std::string(bytes.begin(), bytes.end()));
  }
  EXPECT_EQ(escape_name(std::vector<std::uint8_t>{'A', '\\', 0x1B, 0xFF}), "A\\x5C\\x1B\\xFF");
  EXPECT_EQ(parse_name_argument("a\\x1bz"), "a\x1bz");
}

TEST(NameEscapes, MalformedOrLongNamesAreUsageErrors) {
  for (const char* bad : {"A\\", "A\\x1", "A\\xZZ", "A\\n", "ABCDEFGHIJK", "\\x41BCDEFGHIJK"})
    EXPECT_THROW(parse_name_argument(bad), UsageError) << bad;
  // The limit counts decoded bytes, not typed characters: these 13 characters make ten bytes, so
  // they pass.
  EXPECT_EQ(parse_name_argument("\\x41BCDEFGHIJ"), "ABCDEFGHIJ");
}

}  // namespace
