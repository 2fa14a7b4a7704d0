// Names as typed and as shown.
#include "commands/name_text.h"

#include <gtest/gtest.h>

namespace {

// Checks that escape_name and parse_name_argument undo each other for all 256 byte values, and
// that refusals quote the argument as typed. The bytes go in runs of 10, the longest name the
// parser takes; the last run starts at 250 and has 6.
TEST(NameEscapes, ShowEveryByteAndReadBack) {
  std::vector<std::uint8_t> all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<std::uint8_t>(byte));
  for (std::size_t start = 0; start < all.size(); start += 10) {
    std::span<const std::uint8_t> bytes(all.data() + start, std::min<std::size_t>(10, 256 - start));
    std::string shown = escape_name(bytes);
    for (char c : shown) EXPECT_TRUE(c >= 32 && c <= 126);
    EXPECT_EQ(*parse_name_argument(shown), std::string(bytes.begin(), bytes.end()));
  }
  EXPECT_EQ(escape_name(std::vector<std::uint8_t>{'A', '\\', 0x1B, 0xFF}), "A\\x5C\\x1B\\xFF");
  EXPECT_EQ(*parse_name_argument("a\\x1bz"), "a\x1bz");
}

TEST(NameEscapes, MalformedOrLongNamesAreRefused) {
  // The last one is 14 characters as typed but 11 bytes once \x41 becomes A, one over the limit.
  for (const char* bad : {"A\\", "A\\x1", "A\\xZZ", "A\\n", "ABCDEFGHIJK", "\\x41BCDEFGHIJK"}) {
    Result<std::string> name = parse_name_argument(bad);
    ASSERT_FALSE(name.ok()) << bad;
    EXPECT_EQ(name.failure().message.rfind(std::string("'") + bad + "': ", 0), 0u) << bad;
  }
  // The limit counts decoded bytes: 13 typed characters give exactly 10.
  EXPECT_EQ(*parse_name_argument("\\x41BCDEFGHIJ"), "ABCDEFGHIJ");
  // Several arguments stop at the first that is refused.
  Result<std::vector<std::string>> names = parse_name_arguments({"A", "B\\x", "ABCDEFGHIJK"});
  // The third name is too long as well, but the message is the second's.
  ASSERT_FALSE(names.ok());
  EXPECT_EQ(names.failure().message, "'B\\x': a backslash in a name starts an escape \\xHH");
  EXPECT_EQ(*parse_name_arguments({"A", "\\x42"}), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
