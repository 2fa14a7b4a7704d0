/*
 * Builds BASIC program bytes in memory and brings them to a form that can be compared. A line's
 * body grows in one buffer through chained calls; basic_program then frames the finished bodies,
 * and zx_program reuses that frame without its last byte. Keywords are looked up in the token
 * table at run time, so a wrong spelling shows as a test failure. without_procedure_addresses
 * walks the same frame, using each stored length to find the next line.
 */
#include "tests/support/basic_fixture.h"

#include <gtest/gtest.h>

#include <string>

#include "content/basic_numbers.h"

BasicBody& BasicBody::text(std::string_view plain) {
  bytes_.insert(bytes_.end(), plain.begin(), plain.end());
  return *this;
}

BasicBody& BasicBody::keyword(std::string_view spelling) { return token(token_of(spelling)); }

BasicBody& BasicBody::token(BasicToken token) {
  append_token(bytes_, token);
  return *this;
}

// The scan must use up the whole literal and yield a hidden number. Neither check stops the test,
// so the hidden bytes are tested again before they are copied.
BasicBody& BasicBody::number(std::string_view literal) {
  NumberLiteral scan = scan_number_literal(literal, 0);
  EXPECT_EQ(scan.length, literal.size()) << literal;
  EXPECT_TRUE(scan.hidden) << literal;
  text(literal);
  bytes_.push_back(kBasicNumberMark);
  if (scan.hidden) bytes_.insert(bytes_.end(), scan.hidden->begin(), scan.hidden->end());
  return *this;
}

BasicBody& BasicBody::byte(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

// One-byte tokens come first, then those with a prefix, and codes without a spelling are skipped.
// The counters are wider than a byte so that they can reach 0x100 and end the loops.
std::vector<BasicToken> every_token() {
  std::vector<BasicToken> tokens;
  for (unsigned code = 0x80; code < 0x100; ++code)
    if (!token_spelling(static_cast<BasicToken>(code)).empty())
      tokens.push_back(static_cast<BasicToken>(code));
  for (unsigned code = 0; code < 0x100; ++code)
    if (!token_spelling(static_cast<BasicToken>(kPrefixedToken | code)).empty())
      tokens.push_back(static_cast<BasicToken>(kPrefixedToken | code));
  return tokens;
}

BasicToken token_of(std::string_view spelling) {
  for (BasicToken token : every_token())
    if (token_spelling(token) == spelling) return token;
  ADD_FAILURE() << "no keyword " << spelling;
  return 0;
}

Bytes basic_program(const std::vector<std::pair<std::uint16_t, Bytes>>& lines) {
  Bytes program;
  for (const auto& [number, body] : lines) {
    std::size_t length = body.size() + 1;
    program.push_back(static_cast<std::uint8_t>(number >> 8));
    program.push_back(static_cast<std::uint8_t>(number & 0xFF));
    program.push_back(static_cast<std::uint8_t>(length & 0xFF));
    program.push_back(static_cast<std::uint8_t>(length >> 8));
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(kBasicLineEnd);
  }
  program.push_back(kBasicEndMarker);
  return program;
}

Bytes without_procedure_addresses(const Bytes& program) {
  Bytes kept;
  for (std::size_t at = 0; at < program.size();) {
    if (program[at] == kBasicEndMarker) {
      kept.push_back(kBasicEndMarker);
      break;
    }
    // A cut-off line ends the walk, and the result then lacks the end marker.
    if (program.size() - at < 4) break;
    std::size_t length = program[at + 2] | std::size_t{program[at + 3]} << 8;
    if (length == 0 || length > program.size() - at - 4) break;
    std::span<const std::uint8_t> body(program.data() + at + 4, length - 1);
    Bytes line;
    for (const BodyPart& part : body_parts(body)) {
      // Only hidden parts with 0xFD as second and third byte are dropped; other hidden numbers
      // stay in the comparison.
      if (part.kind == PartKind::kHidden && body[part.at + 1] == 0xFD && body[part.at + 2] == 0xFD)
        continue;
      line.insert(line.end(), body.begin() + static_cast<std::ptrdiff_t>(part.at),
                  body.begin() + static_cast<std::ptrdiff_t>(part.at + part.size));
    }
    kept.insert(kept.end(), program.begin() + static_cast<std::ptrdiff_t>(at),
                program.begin() + static_cast<std::ptrdiff_t>(at + 2));
    kept.push_back(0);  // the length differs by what was left out
    kept.push_back(0);
    kept.insert(kept.end(), line.begin(), line.end());
    at += 4 + length;
  }
  return kept;
}


Bytes zx_program(const std::vector<std::pair<std::uint16_t, Bytes>>& lines) {
  Bytes program = basic_program(lines);
  program.pop_back();  // no end marker: the program part's length ends it
  return program;
}

// The digits and the value are not checked against each other. "300" with 300 gives the three
// digits, then 14, 0, 0, 44, 1, 0.
Bytes zx_number(std::string_view digits, std::uint16_t value) {
  Bytes bytes(digits.begin(), digits.end());
  bytes.insert(bytes.end(), {14, 0, 0, static_cast<std::uint8_t>(value & 0xFF),
                             static_cast<std::uint8_t>(value >> 8), 0});
  return bytes;
}
