// BASIC program lines for tests, built from the token table: keywords by their spelling,
// literals with the hidden number the tokeniser computes, any other byte as it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "content/basic_tokens.h"
#include "tests/support/test_support.h"

class BasicBody {
 public:
  BasicBody& text(std::string_view plain);      // bytes as they are
  BasicBody& keyword(std::string_view spelling);  // the token listed with that spelling
  BasicBody& token(BasicToken token);
  BasicBody& number(std::string_view literal);  // a literal and its hidden number
  BasicBody& byte(std::uint8_t value);
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The token listed with a spelling (IF and ELSE give the long ones); fails the test for none.
BasicToken token_of(std::string_view spelling);

// Every token of the table that has a spelling, in the table's order.
std::vector<BasicToken> every_token();

// Program bytes: each line's number, length, body and line end, then the end marker.
Bytes basic_program(const std::vector<std::pair<std::uint16_t, Bytes>>& lines);

// Program bytes with the hidden bytes of each procedure call left out (and each line's length
// with them): the computer rebuilds those bytes on every load, so a round trip may differ there.
Bytes without_procedure_addresses(const Bytes& program);

// The other computer's program lines (type 1): each line's number, length, body and line end,
// with no end marker, as its program part holds them.
Bytes zx_program(const std::vector<std::pair<std::uint16_t, Bytes>>& lines);

// A number as that computer stores it in a line: its digits, byte 14, and 5 bytes of its value
// in the small-integer form (0, sign, low byte, high byte, 0).
Bytes zx_number(std::string_view digits, std::uint16_t value);
