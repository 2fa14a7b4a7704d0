// JSON written straight into a buffer, byte for byte as Json::dump writes it compact: the
// listing of a whole archive is mostly these lines, and building a Json tree for each file
// costs many times what writing its text does.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/json_value.h"

// Writes number in decimal at `at`, where there is room for 20 characters, and returns the end
// of its digits.
char* write_long_decimal(char* at, std::uint64_t number);

// The digits of 00 to 99, two by two.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// As write_long_decimal; the numbers of a listing (slots, lengths, addresses) are short, and
// these are written inline, two digits at a time.
inline char* write_decimal(char* at, std::uint64_t number) {
  if (number >= 100000000) return write_long_decimal(at, number);
  auto n = static_cast<std::uint32_t>(number);
  int digits = 1 + (n >= 10) + (n >= 100) + (n >= 1000) + (n >= 10000) + (n >= 100000) +
               (n >= 1000000) + (n >= 10000000);
  char* end = at + digits;
  char* p = end;
  for (; n >= 100; n /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (n % 100), 2);
  }
  if (n >= 10) std::memcpy(p - 2, kDigitPairs + 2 * n, 2);
  else p[-1] = static_cast<char>('0' + n);
  return end;
}

class JsonWriter {
 public:
  JsonWriter() { grow(kFirstRoom); }

  // Starts a new text, keeping the room the earlier ones needed.
  void clear() {
    end_ = buffer_.get();
    after_value_ = false;
  }
  std::string_view text() const {
    return {buffer_.get(), static_cast<std::size_t>(end_ - buffer_.get())};
  }
  // Ends the text with a line feed, as a line of JSON Lines.
  void end_line() {
    room(1);
    *end_++ = '\n';
  }

  void begin_object() { open_bracket('{'); }
  void end_object() { close_bracket('}'); }
  void begin_array() { open_bracket('['); }
  void end_array() { close_bracket(']'); }

  // The key of the next member of an object: one of this program's own names, printable
  // ASCII with no quote or backslash, written as it is.
  template <std::size_t N>
  JsonWriter& key(const char (&name)[N]) {
    end_ = member_start(name, 0);
    after_value_ = false;
    return *this;
  }

  // Text that is not UTF-8 is written with the replacement character for its bad bytes.
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(std::nullptr_t);
  void value(std::signed_integral auto number) {
    if (number >= 0) unsigned_number(static_cast<std::uint64_t>(number));
    else signed_number(number);
  }
  void value(std::unsigned_integral auto number) { unsigned_number(number); }
  template <typename T>
  void value(const std::optional<T>& optional) {
    if (optional) value(*optional);
    else value(nullptr);
  }
  // Text that JSON needs no escapes for (printable ASCII with no quote or backslash, such as
  // a date or a type name), or that is escaped for JSON already: written between quotes as
  // it is.
  void escaped_value(std::string_view text);
  // Any Json value, as dump writes it.
  void value(const Json& json);
  // A value written already as JSON text (another writer's whole text, say), taken as it is.
  void raw(std::string_view json);

  // key(name).value(v), for the members of an object. A number, a flag, or an optional of
  // either is written with the key after one check of the room for both.
  template <std::size_t N, typename T>
  void member(const char (&name)[N], const T& v) {
    if constexpr (kSmallValue<T>) {
      char* at = member_start(name, kMostValueSize);
      end_ = put_small(at, v);
      after_value_ = true;
    } else {
      key(name).value(v);
    }
  }

  // For a writer of many members at once: room for n more bytes, returned to be written
  // into, with the comma a value written now needs (at an array's element) already there;
  // end_raw(at) then ends the text at `at` as after a value. Nothing else may be called
  // between the two.
  char* begin_raw(std::size_t n) {
    room(n + 1);
    char* at = end_;
    *at = ',';
    return at + after_value_;
  }
  void end_raw(char* at) {
    end_ = at;
    after_value_ = true;
  }
  // Writes a number, a flag, null or an optional of one at `at`, where there is room for
  // kMostValueSize bytes, and returns its end.
  template <typename T>
  static char* write_small(char* at, const T& v) {
    return put_small(at, v);
  }
  // The most bytes write_small writes.
  static constexpr std::size_t kMostValueSize = 20;

  // key(name).escaped_value(text).
  template <std::size_t N>
  void escaped_member(const char (&name)[N], std::string_view text) {
    char* at = member_start(name, text.size() + 2);
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    *at++ = '"';
    end_ = at;
    after_value_ = true;
  }

 private:
  static constexpr std::size_t kFirstRoom = 1 << 16;

  // Makes room for n more bytes.
  void room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - end_) < n) grow(n);
  }
  void grow(std::size_t n);
  template <std::size_t N>
  void put_constant(const char (&bytes)[N]) {
    room(N - 1);
    std::memcpy(end_, bytes, N - 1);
    end_ += N - 1;
  }
  void put(std::string_view bytes) {
    room(bytes.size());
    std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
  }
  template <typename T>
  static constexpr bool kSmallValueOf = std::integral<T>;
  template <typename T>
  static constexpr bool kSmallValue =
      kSmallValueOf<T> || requires(const T& v) {
        requires std::same_as<T, std::optional<typename T::value_type>>;
        requires kSmallValueOf<typename T::value_type>;
      };

  // Makes room for the key and a value of value_size bytes, writes the comma before it (if a
  // value came before) and the key, and returns where the value goes.
  template <std::size_t N>
  char* member_start(const char (&name)[N], std::size_t value_size) {
    room(N + 3 + value_size);
    // Through a local pointer: a store through end_ itself could change end_, as far as the
    // compiler knows, so it would load it again after every byte.
    char* at = end_;
    *at = ',';
    at += after_value_;
    *at++ = '"';
    std::memcpy(at, name, N - 1);
    at += N - 1;
    *at++ = '"';
    *at++ = ':';
    return at;
  }
  // Writes a number, a flag or null at `at`, in room made for it, and returns its end.
  template <typename T>
  static char* put_small(char* at, const T& v) {
    if constexpr (std::same_as<T, bool>) {
      // Five bytes either way; "true" keeps four of them.
      std::memcpy(at, v ? "true " : "false", 5);
      return at + (v ? 4 : 5);
    } else if constexpr (std::signed_integral<T>) {
      if (v < 0) {
        *at++ = '-';
        return write_decimal(at, static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v));
      }
      return write_decimal(at, static_cast<std::uint64_t>(v));
    } else if constexpr (std::unsigned_integral<T>) {
      return write_decimal(at, v);
    } else {
      if (v) return put_small(at, *v);
      std::memcpy(at, "null", 4);
      return at + 4;
    }
  }
  void open_bracket(char bracket);
  void close_bracket(char bracket);
  void before_value() {
    room(1);
    if (after_value_) *end_++ = ',';
  }
  void any_key(std::string_view name);  // a key from a Json object, escaped as need be
  void quoted(std::string_view text);
  void signed_number(std::int64_t number);
  void unsigned_number(std::uint64_t number);

  std::unique_ptr<char[]> buffer_;
  char* end_ = nullptr;    // the end of the text
  char* limit_ = nullptr;  // the end of the room
  bool after_value_ = false;  // a value has been written in the open array or object
};
