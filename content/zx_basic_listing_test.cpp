// The other computer's listing: its spacing rule, the bytes it cannot show as themselves, the
// hidden numbers it skips, the length field that ends a line, and damaged programs.
#include "content/zx_basic_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/support/basic_fixture.h"

namespace {

// Keyword codes used below.
constexpr std::uint8_t kPlay = 164, kRnd = 165, kInkey = 166, kPi = 167, kAt = 172, kBin = 196,
                       kOr = 197, kAnd = 198, kNotEqual = 201, kThen = 203, kTo = 204,
                       kDefFn = 206, kOpen = 211, kInk = 217, kBorder = 231, kRem = 234,
                       kFor = 235, kGoTo = 236, kPoke = 244, kPrint = 245, kLet = 241,
                       kIf = 250, kCls = 251, kReturn = 254, kCopy = 255;

Bytes text(std::string_view plain) { return Bytes(plain.begin(), plain.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(ZxBasicListing, LinesAreSpacedAsTheComputerListsThem) {
  struct Case {
    Bytes body;
    const char* text;
  };
  const Case cases[] = {
      {join({{kPrint}, text("\"HELLO\"")}), "PRINT \"HELLO\""},
      {join({{kGoTo}, zx_number("10", 10)}), "GO TO 10"},
      // A keyword's space after counts as the space before the next; a colon does not.
      {join({{kIf}, text("a"), {kThen, kGoTo}, zx_number("10", 10)}), "IF a THEN GO TO 10"},
      {join({{kPrint}, text("a:"), {kPrint}, text("b")}), "PRINT a: PRINT b"},
      // No space after RND and INKEY$, one after PI; none before the functions below BIN.
      {join({{kLet}, text("r="), {kRnd}, text("*"), {kPi}, text("+"), {kInkey}}),
       "LET r=RND*PI +INKEY$"},
      // From BIN on, a space before a keyword that begins with a letter, unless one is there.
      {join({text("x"), {kAnd}, text("y"), {kOr}, text(" z")}), "x AND y OR  z"},
      {join({text("a "), {kAnd}, text("b")}), "a AND b"},
      {join({{kPrint, kBin}, text("101")}), "PRINT BIN 101"},
      {join({{kIf}, text("a"), {kNotEqual}, text("b")}), "IF a<>b"},
      {join({{kFor}, text("i=1"), {kTo}, text("2")}), "FOR i=1 TO 2"},
      {join({{kDefFn}, text("f(x)=x")}), "DEF FN f(x)=x"},
      {join({{kOpen}, text("4")}), "OPEN #4"},
      // The space after a keyword at the end of a line is left off; 164 is PLAY.
      {{kCls}, "CLS"},
      {{kReturn, kCopy}, "RETURN COPY"},
      {{kPlay}, "PLAY"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(list_zx_line_body(c.body), c.text);
}

TEST(ZxBasicListing, BytesThatDoNotPrintAreWrittenAsEscapes) {
  struct Case {
    Bytes body;
    const char* text;
  };
  const Case cases[] = {
      // The pound and copyright signs in UTF-8.
      {join({{kPrint}, text("\"`5 \x7F\"")}), "PRINT \"\xC2\xA3" "5 \xC2\xA9\""},
      // Colour controls with one parameter, AT and TAB with two, even a 13 or a 14.
      {join({{kPrint}, text("\""), {16, 2}, text("red"), {22, 13, 14}, text("x\"")}),
       "PRINT \"{16}{2}red{22}{13}{14}x\""},
      {join({{kPrint}, {23, 5}}), "PRINT {23}{5}"},  // cut short by the line's end
      // Block graphics, user-defined graphics, 163, other controls.
      {{128, 143, 144, 162, 163, 6, 13, 0}, "{128}{143}{144}{162}{163}{6}{13}{0}"},
      // The hidden number is skipped whatever its bytes, and even cut short.
      {join({{kPoke}, text("23606,"), {14, 13, 34, 14, 255, 0}, text(":"), {kBorder},
             zx_number("1", 1)}),
       "POKE 23606,: BORDER 1"},
      {join({text("5"), {14, 0, 0}}), "5"},
      {join({{kAt}, {kInk}}), "AT INK"},
  };
  for (const Case& c : cases) EXPECT_EQ(list_zx_line_body(c.body), c.text);
}

TEST(ZxBasicListing, ProgramsListLineByLineByTheirLengths) {
  Bytes program = zx_program({{10, join({{kPrint}, text("\"HELLO\"")})},
                              {20, join({{kGoTo}, zx_number("10", 10)})}});
  // The variables after the program part are not listed.
  Bytes file = join({program, {0x61, 0, 0, 1, 0, 0}});  // the variable a, 1
  ProgramListing listing = list_zx_program(file, program.size());
  EXPECT_FALSE(listing.stop);
  EXPECT_EQ(listing.lines, 2u);
  EXPECT_EQ(listing.text, "  10 PRINT \"HELLO\"\n  20 GO TO 10\n");
  // The program part ends with its last line: nothing of its length is left unlisted.
  EXPECT_EQ(listing.end, program.size());
  EXPECT_EQ(bytes_after_program_end(listing, program.size(), file.size()), 0u);

  // A loader's machine code after REM: its 13s do not end the line, its bytes show as the
  // computer shows them, and the line after it lists too.
  Bytes code = {0xF3, 0x3E, 0x0D, 0x32, 0x0D, 0x5C, 0x0E, 1, 2, 3, 4, 5, 0xC9, 0x0D};
  program = zx_program({{1, join({{kRem}, code})}, {9999, {kCls}}, {0, {kReturn}}});
  listing = list_zx_program(program, program.size());
  EXPECT_FALSE(listing.stop);
  EXPECT_EQ(listing.text,
            "   1 REM NEXT >{13}2{13}\\<>{13}\n"
            "9999 CLS\n"
            "   0 RETURN\n");
  EXPECT_EQ(list_zx_program({}, 0).text, "");
  EXPECT_EQ(list_zx_program(program, 0).text, "");
}

TEST(ZxBasicListing, DamageStopsAfterTheWholeLinesBeforeIt) {
  const Bytes good = zx_program({{10, {kCls}}});  // 6 bytes
  struct Case {
    Bytes tail;
    std::optional<std::uint16_t> line;
    const char* message;
  };
  const Case cases[] = {
      {{0, 20, 2}, std::nullopt, "a line's header runs past the program's end"},
      {{0, 20, 5, 0, kCls, 13}, 20, "the line runs past the program's end"},
      {{0, 20, 0, 0}, 20, "the line does not end with a line end byte (13)"},
      {{0, 20, 2, 0, kCls, kCls}, 20, "the line does not end with a line end byte (13)"},
  };
  for (const Case& c : cases) {
    Bytes program = join({good, c.tail});
    ProgramListing listing = list_zx_program(program, program.size());
    ASSERT_TRUE(listing.stop) << c.message;
    EXPECT_EQ(listing.stop->offset, good.size());
    EXPECT_EQ(listing.stop->line, c.line);
    EXPECT_EQ(listing.stop->message, c.message);
    EXPECT_EQ(listing.text, "  10 CLS\n");
    EXPECT_EQ(listing.lines, 1u);
  }
  // A program length past the file's data: the lines there are, then the stop; a line that
  // the short data cuts runs past the program's end.
  ProgramListing listing = list_zx_program(good, good.size() + 10);
  ASSERT_TRUE(listing.stop);
  EXPECT_EQ(listing.stop->offset, good.size());
  EXPECT_EQ(listing.stop->message, "the file's data ends before the program's length");
  EXPECT_EQ(listing.text, "  10 CLS\n");
  listing = list_zx_program(Bytes(good.begin(), good.end() - 1), good.size());
  ASSERT_TRUE(listing.stop);
  EXPECT_EQ(listing.stop->message, "the line runs past the program's end");
  EXPECT_EQ(listing.text, "");
}

// Any bytes at all: a listing of whole lines with no control byte but the line ends, and no
// byte above 127 but the two signs' UTF-8.
TEST(ZxBasicListing, ArbitraryBytesListAsPlainText) {
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    Bytes program(random() % 300);
    for (std::uint8_t& byte : program) byte = static_cast<std::uint8_t>(random());
    if (round % 2 == 0 && program.size() > 4) {  // a sound header, so that bodies get listed
      program[0] = 0;
      program[2] = static_cast<std::uint8_t>(program.size() - 4);
      program[3] = 0;
      program.back() = 13;
    }
    ProgramListing listing = list_zx_program(program, random() % 320);
    const std::string& shown = listing.text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      auto c = static_cast<std::uint8_t>(shown[i]);
      ASSERT_FALSE((c < 32 && c != '\n') || c == 127) << "byte " << int(c) << " in " << shown;
      if (c >= 128) {
        ASSERT_TRUE(c == 0xC2 && i + 1 < shown.size() &&
                    (static_cast<std::uint8_t>(shown[i + 1]) == 0xA3 ||
                     static_cast<std::uint8_t>(shown[i + 1]) == 0xA9))
            << shown;
        ++i;
      }
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), static_cast<long>(listing.lines));
  }
}

}  // namespace
