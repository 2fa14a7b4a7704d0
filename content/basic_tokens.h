// The native BASIC's program lines as bytes: the keyword tokens, the parts of a line's body
// (characters, tokens, strings, REM text and the hidden number forms) and the rule that says
// which of the two IF and ELSE tokens a line holds. The lister and the tokeniser both stand on
// these, so that what one writes the other reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A line: number (2 bytes, high byte first), length (2 bytes, low first, counting the body and
// its line end), body, line end. The program ends with the end marker where a number would be.
inline constexpr std::size_t kBasicLineHeaderSize = 4;
inline constexpr std::uint8_t kBasicLineEnd = 0x0D;
inline constexpr std::uint8_t kBasicEndMarker = 0xFF;
inline constexpr std::uint16_t kBasicLastLineNumber = 65279;  // 0xFEFF: 0xFF would be the marker
inline constexpr std::size_t kBasicLongestLine = 0xFFFF;     // the length field's most

// After every numeric literal: the mark and five bytes of the number's value, never shown.
inline constexpr std::uint8_t kBasicNumberMark = 0x0E;
inline constexpr std::size_t kBasicHiddenSize = 5;
inline constexpr std::uint8_t kBasicQuote = '"';
inline constexpr std::uint8_t kBasicStatementSeparator = ':';

// A token: a one-byte command (0x85 to 0xF6), or a function or operator written as the prefix
// 0xFF and one byte (0x3B to 0x83), held here as 0xFF00 + that byte.
using BasicToken = std::uint16_t;
inline constexpr std::uint8_t kBasicFunctionPrefix = 0xFF;
inline constexpr BasicToken kPrefixedToken = 0xFF00;
inline constexpr BasicToken kTokenThen = 0x8D;
inline constexpr BasicToken kTokenPen = 0xA1;
inline constexpr BasicToken kTokenRem = 0xB7;
inline constexpr BasicToken kTokenLongIf = 0xD7;
inline constexpr BasicToken kTokenShortIf = 0xD8;
inline constexpr BasicToken kTokenLongElse = 0xD9;
inline constexpr BasicToken kTokenShortElse = 0xDA;
inline constexpr BasicToken kTokenOnError = 0xDD;
inline constexpr BasicToken kTokenBin = kPrefixedToken | 0x43;

// The hidden bytes a procedure call gets after its name when it is typed; the computer puts
// the procedure's address in the last three when the program runs.
inline constexpr std::uint8_t kProcedureCallHidden[kBasicHiddenSize] = {0xFD, 0xFD, 0xFD, 0, 0};

// The spelling of a token as a listing shows it; empty for a byte that is no token (an empty
// slot of the table, or a byte outside it).
std::string_view token_spelling(BasicToken token);

// The bytes a token is stored as (1 or 2) into out.
void append_token(std::vector<std::uint8_t>& out, BasicToken token);

// Whether a spelling ends in a letter or $: a listing writes one space after such a keyword
// and the tokeniser drops one there.
bool spelling_takes_space_after(std::string_view spelling);

// The keyword a text spells at `at`, matched as the computer matches what is typed: any case,
// the space inside a two-word keyword typed once or not at all, a keyword that ends in a
// letter not followed by a letter, _ or $; the longest that matches. INK gives PEN's token; IF
// and ELSE give the long tokens (the line decides which, see expected_if_tokens). None when no
// keyword starts there.
struct KeywordMatch {
  BasicToken token = 0;
  std::size_t length = 0;  // characters of text it takes
};
std::optional<KeywordMatch> match_keyword(std::string_view text, std::size_t at);

// The parts of a line's body in order. Outside strings and REM a part is a token, a character,
// or a hidden number (the mark and the five bytes after it, when five are there); a quote
// starts a string, which runs to the next quote or the end; REM's token makes the rest of the
// line REM text. Inside strings and REM every byte is a character.
enum class BodyMode : std::uint8_t { kCode, kString, kRem };
enum class PartKind : std::uint8_t { kCharacter, kToken, kHidden };
struct BodyPart {
  std::size_t at = 0;
  std::size_t size = 1;
  BodyMode mode = BodyMode::kCode;  // where the part lies (an opening quote lies in code)
  PartKind kind = PartKind::kCharacter;
  BasicToken token = 0;
  std::uint8_t byte = 0;  // the part's first byte
};
std::vector<BodyPart> body_parts(std::span<const std::uint8_t> body);

// The body without its hidden numbers: what a listing shows and the tokeniser rebuilds.
std::vector<std::uint8_t> visible_body(std::span<const std::uint8_t> body);

// For each part, the IF or ELSE token the line's rule gives it (0 for the other parts): an IF
// is short when THEN follows it before the next : outside strings, otherwise long; an ELSE is
// short when the IF before it on the line (as the parts hold it) is short, otherwise long.
std::vector<BasicToken> expected_if_tokens(std::span<const BodyPart> parts);
bool is_if_or_else(BasicToken token);
