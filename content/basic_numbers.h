// Numeric literals of a BASIC line: where one ends in typed text, and the five hidden bytes
// of its value that follow it in the stored line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "content/basic_tokens.h"

// The five bytes: an integer 0 to 65535 as 00 00 low high 00; any other value as a floating
// number, exponent + 128 then a 32-bit mantissa high byte first, normalised to 0.5 <= m < 1
// and rounded to nearest (renormalised when the rounding carries), its top bit (always 1)
// replaced by the sign.
using HiddenNumber = std::array<std::uint8_t, kBasicHiddenSize>;

HiddenNumber short_hidden_number(std::uint16_t value);

// The value of a run of digits in `base` (2, 10 or 16; the caller has found where the run
// ends), or `most` where it is larger, however long the run.
std::uint32_t digits_value(std::string_view digits, int base, std::uint32_t most);

// A literal found in text. length 0: none starts there. hidden none: it cannot be stored (a
// value beyond the floating form's range, about 3E-39 to 1.7E38, more than 300 significant
// digits, a hexadecimal value above &FFFFFF, more than 16 binary digits); fault says which.
struct NumberLiteral {
  std::size_t length = 0;
  std::optional<HiddenNumber> hidden;
  const char* fault = "";
};

// A decimal literal (digits, with a . and more digits, or a . and digits; then E or e, an
// optional sign and digits) or & and hexadecimal digits, at text[at]. Integral values up to
// 65535 take the short form however they are spelled.
NumberLiteral scan_number_literal(std::string_view text, std::size_t at);

// The binary digits after BIN at text[at]: 1 to 16 of 0 and 1.
NumberLiteral scan_binary_literal(std::string_view text, std::size_t at);
