// JSON text without a tree.
#include "commands/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <nlohmann/json.hpp>


namespace {

// Printable ASCII, the only bytes written here; the rest are left to Json::dump.
bool printable(char c) { return c >= 32 && c <= 126; }

constexpr std::size_t kMostDigits = 20;  // of a 64-bit number, its sign included

// "00" to "99", each two digits at 2 × its value.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

}  // namespace

char* write_decimal(char* at, std::uint64_t number) {
  // Most numbers of a listing have at most five digits: written without a loop.
  auto pair = [](char* to, std::uint64_t two_digits) {
    std::memcpy(to, &kDigitPairs[2 * two_digits], 2);
  };
  if (number < 10) {
    *at = static_cast<char>('0' + number);
    return at + 1;
  }
  if (number < 100) {
    pair(at, number);
    return at + 2;
  }
  if (number < 1000) {
    *at = static_cast<char>('0' + number / 100);
    pair(at + 1, number % 100);
    return at + 3;
  }
  if (number < 10000) {
    pair(at, number / 100);
    pair(at + 2, number % 100);
    return at + 4;
  }
  if (number < 100000) {  // start addresses, most often
    *at = static_cast<char>('0' + number / 10000);
    pair(at + 1, number / 100 % 100);
    pair(at + 3, number % 100);
    return at + 5;
  }
  // Longer ones are counted first, then written in place from the last digit back.
  int size = 1;
  for (std::uint64_t rest = number; rest >= 10; rest /= 10) ++size;
  char* end = at + size;
  char* digit = end;
  while (number >= 100) {
    digit -= 2;
    std::memcpy(digit, &kDigitPairs[2 * (number % 100)], 2);
    number /= 100;
  }
  if (number >= 10) std::memcpy(digit - 2, &kDigitPairs[2 * number], 2);
  else digit[-1] = static_cast<char>('0' + number);
  return end;
}

void JsonWriter::grow(std::size_t n) {
  std::size_t used = static_cast<std::size_t>(end_ - buffer_.get());
  std::size_t size = static_cast<std::size_t>(limit_ - buffer_.get());
  std::size_t wanted = std::max(size * 2, used + n);
  auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
  if (used > 0) std::memcpy(bigger.get(), buffer_.get(), used);
  buffer_ = std::move(bigger);
  end_ = buffer_.get() + used;
  limit_ = buffer_.get() + wanted;
}

void JsonWriter::open(char bracket) {
  before_value();
  room(1);
  *end_++ = bracket;
  after_value_ = false;
}

void JsonWriter::close(char bracket) {
  room(1);
  *end_++ = bracket;
  after_value_ = true;
}

void JsonWriter::string(std::string_view text) {
  // One pass over all of it, with no early exit, which the compiler can make wide.
  std::size_t escapes = 0;
  bool plain = true;
  for (char c : text) {
    plain &= printable(c);
    escapes += c == '"' || c == '\\';
  }
  if (!plain) {
    // Controls and bytes from 127 up: escaped, checked as UTF-8 and replaced as dump does.
    put(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace));
    return;
  }
  room(text.size() + escapes + 2);
  *end_++ = '"';
  if (escapes == 0) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
  } else {
    for (char c : text) {
      if (c == '"' || c == '\\') *end_++ = '\\';
      *end_++ = c;
    }
  }
  *end_++ = '"';
}

void JsonWriter::any_key(std::string_view name) {
  before_value();
  string(name);
  room(1);
  *end_++ = ':';
  after_value_ = false;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  string(text);
  after_value_ = true;
}

void JsonWriter::escaped_value(std::string_view text) {
  room(text.size() + 3);
  char* at = end_;
  *at = ',';
  at += after_value_;
  *at++ = '"';
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  *at++ = '"';
  end_ = at;
  after_value_ = true;
}

void JsonWriter::raw(std::string_view json) {
  before_value();
  room(json.size());
  std::memcpy(end_, json.data(), json.size());
  end_ += json.size();
  after_value_ = true;
}

void JsonWriter::value(bool flag) {
  before_value();
  if (flag) put_constant("true");
  else put_constant("false");
  after_value_ = true;
}

void JsonWriter::value(std::nullptr_t) {
  before_value();
  put_constant("null");
  after_value_ = true;
}

void JsonWriter::signed_number(std::int64_t number) {
  room(kMostDigits + 1);
  char* at = end_;
  *at = ',';
  at += after_value_;
  end_ = std::to_chars(at, limit_, number).ptr;
  after_value_ = true;
}

void JsonWriter::unsigned_number(std::uint64_t number) {
  room(kMostDigits + 1);
  char* at = end_;
  *at = ',';
  at += after_value_;
  end_ = write_decimal(at, number);
  after_value_ = true;
}

void JsonWriter::value(const Json& json) {
  switch (json.type()) {
    case Json::value_t::object:
      begin_object();
      for (const auto& [name, member] : json.get_ref<const Json::object_t&>()) {
        any_key(name);
        value(member);
      }
      end_object();
      return;
    case Json::value_t::array:
      begin_array();
      for (const Json& element : json.get_ref<const Json::array_t&>()) value(element);
      end_array();
      return;
    case Json::value_t::string:
      value(std::string_view(json.get_ref<const std::string&>()));
      return;
    case Json::value_t::number_integer:
      signed_number(json.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      unsigned_number(json.get<std::uint64_t>());
      return;
    case Json::value_t::boolean:
      value(json.get<bool>());
      return;
    case Json::value_t::null:
      value(nullptr);
      return;
    default:  // floating-point numbers, binary values
      before_value();
      put(json.dump(-1, ' ', false, Json::error_handler_t::replace));
      after_value_ = true;
      return;
  }
}
