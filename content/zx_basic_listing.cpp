// The other computer's LIST: its one-byte keywords and its spacing rule, byte by byte.
#include "content/zx_basic_listing.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Turns the bytes of a stored BASIC line into readable text, and a whole program into a listing.
// The program function cuts the data to the stated length and hands list_stored_line the body
// decoder, which walks one body and passes each byte's meaning to a lister. The lister holds the
// text so far and two spacing flags, so bytes must reach it in stored order, with a new lister for
// each line.
constexpr std::uint8_t kNumberMark = 14;      // then 5 bytes of the number's value, hidden
constexpr std::size_t kHiddenNumberSize = 5;
constexpr std::uint8_t kFirstColourControl = 16;  // INK to OVER: one parameter byte each
constexpr std::uint8_t kLastColourControl = 21;
constexpr std::uint8_t kLastPositionControl = 23;  // AT and TAB: two parameter bytes
constexpr std::uint8_t kPound = 96;
constexpr std::uint8_t kCopyright = 127;
constexpr std::uint8_t kFirstKeyword = 164;
constexpr std::uint8_t kFirstSpacedKeyword = 196;  // BIN: from here a keyword may take a space before
constexpr std::uint8_t kRnd = 165;
constexpr std::uint8_t kInkey = 166;

// The keywords from 164 (PLAY) to 255 (COPY).
constexpr std::array<std::string_view, 256 - kFirstKeyword> kKeywords = {
    "PLAY",   "RND",     "INKEY$", "PI",     "FN",       "POINT",  "SCREEN$", "ATTR",
    "AT",     "TAB",     "VAL$",   "CODE",   "VAL",      "LEN",    "SIN",     "COS",
    "TAN",    "ASN",     "ACS",    "ATN",    "LN",       "EXP",    "INT",     "SQR",
    "SGN",    "ABS",     "PEEK",   "IN",     "USR",      "STR$",   "CHR$",    "NOT",
    "BIN",    "OR",      "AND",    "<=",     ">=",       "<>",     "LINE",    "THEN",
    "TO",     "STEP",    "DEF FN", "CAT",    "FORMAT",   "MOVE",   "ERASE",   "OPEN #",
    "CLOSE #", "MERGE",  "VERIFY", "BEEP",   "CIRCLE",   "INK",    "PAPER",   "FLASH",
    "BRIGHT", "INVERSE", "OVER",   "OUT",    "LPRINT",   "LLIST",  "STOP",    "READ",
    "DATA",   "RESTORE", "NEW",    "BORDER", "CONTINUE", "DIM",    "REM",     "FOR",
    "GO TO",  "GO SUB",  "INPUT",  "LOAD",   "LIST",     "LET",    "PAUSE",   "NEXT",
    "POKE",   "PRINT",   "PLOT",   "RUN",    "SAVE",     "RANDOMIZE", "IF",   "CLS",
    "DRAW",   "CLEAR",   "RETURN", "COPY"};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// While trailing_space_ is set, space_before_ is set too, so two keywords in a row get one space
// between them, not two.
class LineLister {
 public:
  std::string text;

  // A space still owed by a keyword comes out before the brace. The escape itself counts as no
  // space, so 16, 2, 245 lists as "{16}{2} PRINT".
  void escape(std::uint8_t byte) {
    write("{" + std::to_string(byte) + "}");
    space_before_ = false;
  }
  void character(std::string_view shown, bool is_space) {
    write(shown);
    space_before_ = is_space;
  }
  // Needs a code of 164 or more, since it indexes the table from there. After "A", code 198 gives
  // "A AND"; code 199 gives "A<=", as it does not begin with a letter.
  void keyword(std::uint8_t code) {
    std::string_view spelling = kKeywords[code - kFirstKeyword];
    if (code >= kFirstSpacedKeyword && is_letter(spelling.front()) && !space_before_) write(" ");
    write(spelling);
    char last = spelling.back();
    // The space after is written only once something follows it on the line.
    trailing_space_ = (is_letter(last) || last == '$') && code != kRnd && code != kInkey;
    space_before_ = trailing_space_;
  }

 private:
  // All text must pass through here, or the space owed by the last keyword would be lost or land
  // in the wrong place.
  void write(std::string_view shown) {
    if (trailing_space_) text += ' ';
    trailing_space_ = false;
    text += shown;
  }
  bool space_before_ = true;  // at the start of the line, as after a space
  bool trailing_space_ = false;
};

}  // namespace

std::string list_zx_line_body(std::span<const std::uint8_t> body) {
  LineLister lister;
  for (std::size_t at = 0; at < body.size();) {
    std::uint8_t byte = body[at];
    if (byte == kNumberMark) {
      // The lister is not told, so spacing carries on from the visible digits. A mark cut short by
      // the body's end skips only what is left.
      at += 1 + std::min(kHiddenNumberSize, body.size() - at - 1);
    } else if (byte >= kFirstColourControl && byte <= kLastPositionControl) {
      std::size_t parameters = byte <= kLastColourControl ? 1 : 2;
      std::size_t end = at + 1 + std::min(parameters, body.size() - at - 1);
      // The control byte and its parameters are all escaped, so a parameter of 245 lists as
      // "{245}" and not as PRINT.
      for (; at < end; ++at) lister.escape(body[at]);
    } else {
      // Tested before the printable range, which includes 96 and would show it as a backtick.
      if (byte == kPound) lister.character("\xC2\xA3", false);
      else if (byte == kCopyright) lister.character("\xC2\xA9", false);
      else if (byte >= kFirstKeyword) lister.keyword(byte);
      else if (byte >= ' ' && byte < kCopyright)
        lister.character(std::string_view(reinterpret_cast<const char*>(&body[at]), 1), byte == ' ');
      else lister.escape(byte);
      ++at;
    }
  }
  return std::move(lister.text);
}

ProgramListing list_zx_program(std::span<const std::uint8_t> data, std::size_t program_length) {
  std::span<const std::uint8_t> program = data.first(std::min(program_length, data.size()));
  ProgramListing listing;
  std::size_t at = 0;
  constexpr StoredLineWords kWords{"a line's header runs past the program's end",
                                   "the line runs past the program's end"};
  while (at < program.size())
    if (!list_stored_line(program, at, 4, list_zx_line_body, kWords, listing)) return listing;
  // Reached only when the lines present have all been listed, so a short file still yields them
  // along with the stop.
  if (program_length > data.size())
    listing.stop = ListingStop{at, std::nullopt, "the file's data ends before the program's length"};
  else listing.end = at;
  return listing;
}
