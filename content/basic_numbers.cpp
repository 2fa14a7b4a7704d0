// Numeric literals and their hidden bytes, rounded exactly with whole-number arithmetic.
#include "content/basic_numbers.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "image/little_endian.h"

namespace {

// Turns the text of a numeric literal into the five bytes stored after it. The scan functions find
// where a literal ends; a decimal one is gathered as digits and an exponent, which decimal_value
// stores in the short form when it is a whole number up to 65535, or else as a fraction of two
// BigNumbers that floating_form divides and rounds once. Hexadecimal and BIN digits are read by
// digits_value. No host floating point takes part, so the bytes do not depend on its rounding. A
// NumberLiteral without hidden bytes carries the outcome when nothing can be stored.
constexpr std::size_t kMostSignificantDigits = 300;
constexpr std::uint32_t kMostHex = 0xFFFFFF;
constexpr std::size_t kMostBinaryDigits = 16;
constexpr int kExponentBias = 128;  // the exponent byte is 1 to 255
// The exponent byte is x + 128, so 1 gives -127 here and 255 gives 127. Byte 0 is left to the
// short integer form.
constexpr int kSmallestExponent = 1 - kExponentBias;
constexpr int kLargestExponent = 255 - kExponentBias;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole number of any size, 32 bits a limb, lowest first.
class BigNumber {
 public:
  // Zero is the empty vector. Keeping the top limb nonzero is what lets bit_length and compare
  // judge a number by its limb count.
  explicit BigNumber(std::uint32_t value = 0) {
    if (value != 0) limbs_.push_back(value);
  }
  // Appends a decimal digit when factor is 10: adding 1 and then 2 to zero gives 1, then 12. The
  // carry fits 64 bits, as (2^32 - 1)^2 + 2^32 - 1 is below 2^64. A factor of 0 would leave zero
  // limbs at the top.
  void multiply_add(std::uint32_t factor, std::uint32_t add) {
    std::uint64_t carry = add;
    for (std::uint32_t& limb : limbs_) {
      carry += static_cast<std::uint64_t>(limb) * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  BigNumber shifted(std::size_t bits) const {
    BigNumber result;
    // Without this, shifting zero would append zero limbs, and it would compare as larger than a
    // real zero.
    if (limbs_.empty()) return result;
    result.limbs_.assign(bits / 32, 0);
    unsigned part = bits % 32;
    std::uint32_t carry = 0;
    for (std::uint32_t limb : limbs_) {
      // A shift by whole limbs is handled apart, since limb >> 32 is undefined for a 32-bit value.
      result.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) result.limbs_.push_back(carry);
    return result;
  }
  int bit_length() const {
    if (limbs_.empty()) return 0;
    int bits = static_cast<int>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }
  friend int compare(const BigNumber& a, const BigNumber& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }
  // this -= other, for other <= this.
  void subtract(const BigNumber& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t value = static_cast<std::int64_t>(limbs_[i]) - borrow -
                           (i < other.limbs_.size() ? other.limbs_[i] : 0);
      // The lowest value possible is 0 - 1 - (2^32 - 1) = -2^32, so adding 2^32 once brings it
      // back into a limb. With other <= this, no borrow is left after the top limb.
      borrow = value < 0;
      limbs_[i] = static_cast<std::uint32_t>(value + (borrow << 32));
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// numerator / denominator (both above 0) in the floating form; none outside its range.
std::optional<HiddenNumber> floating_form(const BigNumber& numerator, const BigNumber& denominator) {
  // The exponent x with 2^(x-1) <= value < 2^x.
  int x = numerator.bit_length() - denominator.bit_length();
  // A negative shift multiplies the denominator instead of shifting the numerator right, so no low
  // bits are lost.
  auto scaled = [&](int shift, const BigNumber& n, const BigNumber& d) {
    return shift >= 0 ? std::pair{n.shifted(static_cast<std::size_t>(shift)), d}
                      : std::pair{n, d.shifted(static_cast<std::size_t>(-shift))};
  };
  {
    // The difference of bit lengths is either x or one too low. For 1/1 it is 0, and as 1 >= 2^0
    // it becomes 1, which fits 2^0 <= 1 < 2^1.
    auto [n, d] = scaled(-x, numerator, denominator);  // value / 2^x against 1
    if (compare(n, d) >= 0) ++x;
  }
  // One step of slack is left, because rounding below can still raise x by one; the exact range
  // check comes after it. Leaving here also bounds the shifts.
  if (x < kSmallestExponent - 1 || x > kLargestExponent + 1) return std::nullopt;
  // The mantissa: value x 2^(32 - x), 2^31 to 2^32, by long division, rounded to nearest.
  auto [remainder, divisor] = scaled(32 - x, numerator, denominator);
  std::uint64_t mantissa = 0;
  // The quotient is below 2^32, so bit 32 stays clear. For 1.5, x is 1 and the quotient 1.5 x 2^31
  // sets bits 31 and 30.
  for (int bit = 32; bit >= 0; --bit) {
    BigNumber part = divisor.shifted(static_cast<std::size_t>(bit));
    if (compare(remainder, part) >= 0) {
      remainder.subtract(part);
      mantissa |= std::uint64_t{1} << bit;
    }
  }
  // The remainder is now below the divisor, and half or more rounds up. For 0.1, x is -3 and 0.1 x
  // 2^35 is 3435973836.8, which becomes 0xCCCCCCCD.
  if (compare(remainder.shifted(1), divisor) >= 0) ++mantissa;
  if (mantissa == std::uint64_t{1} << 32) {  // the rounding carried: renormalise
    mantissa >>= 1;
    ++x;
  }
  if (x < kSmallestExponent || x > kLargestExponent) return std::nullopt;
  // Masking with 0x7F replaces the leading 1 by a plus sign: 1.5 has mantissa 0xC0000000 and is
  // stored as 81 40 00 00 00.
  return HiddenNumber{static_cast<std::uint8_t>(x + kExponentBias),
                      static_cast<std::uint8_t>((mantissa >> 24) & 0x7F),
                      static_cast<std::uint8_t>(mantissa >> 16),
                      static_cast<std::uint8_t>(mantissa >> 8),
                      static_cast<std::uint8_t>(mantissa)};
}

std::optional<HiddenNumber> whole_number(std::uint32_t value) {
  if (value <= 0xFFFF) return short_hidden_number(static_cast<std::uint16_t>(value));
  return floating_form(BigNumber(value), BigNumber(1));
}

// The value of significant digits x 10^exponent.
NumberLiteral decimal_value(std::string digits, long exponent, std::size_t length) {
  NumberLiteral literal;
  literal.length = length;
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    literal.hidden = short_hidden_number(0);
    return literal;
  }
  digits.erase(0, first);
  std::size_t last = digits.find_last_not_of('0');
  // Trailing zeros move into the exponent, so 1.0, which arrives as 10 with exponent -1, becomes 1
  // with exponent 0 and can take the short form. This needs the size from before the erase.
  exponent += static_cast<long>(digits.size() - 1 - last);
  digits.erase(last + 1);
  long magnitude = static_cast<long>(digits.size()) + exponent;  // value < 10^magnitude
  // Set ahead of the outcome and left in place on success, so a caller must test hidden, not
  // fault, to learn whether the literal can be stored.
  literal.fault = "the number is out of range (about 3E-39 to 1.7E38)";
  if (digits.size() > kMostSignificantDigits) {
    literal.fault = "the number has more than 300 significant digits";
    return literal;
  }
  // Bounds the loops below, as a typed exponent may be a million. With at most 300 digits,
  // exponent now lies between -340 and 39.
  if (magnitude > 40 || magnitude < -40) return literal;
  if (exponent >= 0 && magnitude <= 10) {
    std::uint64_t value = 0;  // at most 10 digits, which it holds
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    for (long i = 0; i < exponent; ++i) value *= 10;
    if (value <= 0xFFFF) {
      literal.hidden = short_hidden_number(static_cast<std::uint16_t>(value));
      return literal;
    }
  }
  // The value as an exact fraction: 0.25 arrives as 25 with exponent -2 and becomes 25 / 100. At
  // most one of the two power loops runs.
  BigNumber numerator, denominator(1);
  for (char c : digits) numerator.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
  for (long i = 0; i < exponent; ++i) numerator.multiply_add(10, 0);
  for (long i = 0; i < -exponent; ++i) denominator.multiply_add(10, 0);
  literal.hidden = floating_form(numerator, denominator);
  return literal;
}

}  // namespace

HiddenNumber short_hidden_number(std::uint16_t value) {
  // Exponent 0, sign 0, the value low byte first, and a zero.
  HiddenNumber number{};
  write_le16(number, 2, value);
  return number;
}

std::uint32_t digits_value(std::string_view digits, int base, std::uint32_t most) {
  std::uint64_t value = 0;
  std::from_chars_result read =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // On overflow from_chars leaves value at 0, so the error code has to be tested as well as the
  // value.
  if (read.ec == std::errc::result_out_of_range || value > most) return most;
  return static_cast<std::uint32_t>(value);
}

NumberLiteral scan_number_literal(std::string_view text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && text[i] == '&') {
    ++i;
    while (i < text.size() && hex_digit(text[i]) >= 0) ++i;
    if (i == at + 1) return {};
    // The limit is one above the greatest value allowed, so a result capped by digits_value still
    // shows as too large.
    std::uint32_t value = digits_value(text.substr(at + 1, i - at - 1), 16, kMostHex + 1);
    bool too_large = value > kMostHex;
    value = std::min(value, kMostHex);
    NumberLiteral literal;
    literal.length = i - at;
    if (too_large) literal.fault = "a hexadecimal number is at most &FFFFFF";
    else literal.hidden = whole_number(value);
    return literal;
  }
  std::string digits;
  long fraction_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) digits.push_back(text[i]);
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++fraction_digits)
      digits.push_back(text[i]);
  }
  if (digits.empty()) return {};
  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    // Looks ahead with j and moves i once a digit is found, so 1E+ ends after the 1 and the rest
    // is left to the caller.
    std::size_t j = i + 1;
    bool negative = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      std::size_t first = j;
      while (j < text.size() && is_digit(text[j])) ++j;
      exponent = digits_value(text.substr(first, j - first), 10, 1000000);
      if (negative) exponent = -exponent;
      i = j;
    }
  }
  // Digits after the point were gathered with the others, so 1.25 goes on as 125 with exponent -2.
  return decimal_value(std::move(digits), exponent - fraction_digits, i - at);
}

NumberLiteral scan_binary_literal(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && (text[i] == '0' || text[i] == '1')) ++i;
  NumberLiteral literal;
  // The whole run counts, even past 16 digits, so an error message can quote it. An empty run
  // gives length 0 and no fault text.
  literal.length = i - at;
  if (literal.length > kMostBinaryDigits)
    literal.fault = "BIN takes at most 16 binary digits";
  else if (literal.length > 0)
    literal.hidden = short_hidden_number(
        static_cast<std::uint16_t>(digits_value(text.substr(at, literal.length), 2, 0xFFFF)));
  return literal;
}
