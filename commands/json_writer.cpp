// JSON text without a tree.
#include "commands/json_writer.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

namespace {

// Printable ASCII, the only bytes written here; the rest are left to Json::dump.
bool printable(char c) { return c >= 32 && c <= 126; }

constexpr std::size_t kMostDigits = 20;  // of a 64-bit number, its sign included

}  // namespace

// The largest 64-bit number, 18446744073709551615, has exactly 20 digits, so the conversion cannot
// run out of room and its error code needs no check. No terminating null is written.
char* write_long_decimal(char* at, std::uint64_t number) {
  return std::to_chars(at, at + kMostDigits, number).ptr;
}

// Reached from room when fewer than n bytes are free, and from the constructor with all pointers
// null: size and used are then 0, and wanted is n. Doubling keeps the copying rare; used + n
// covers a single piece larger than the doubled buffer.
void JsonWriter::grow(std::size_t n) {
  std::size_t used = static_cast<std::size_t>(end_ - buffer_.get());
  std::size_t size = static_cast<std::size_t>(limit_ - buffer_.get());
  std::size_t wanted = std::max(size * 2, used + n);
  auto bigger = std::make_unique_for_overwrite<char[]>(wanted);
  if (used > 0) std::memcpy(bigger.get(), buffer_.get(), used);
  buffer_ = std::move(bigger);
  // The old buffer is gone by now, so both pointers are rebuilt from offsets; a pointer into the
  // text taken before a call of room must not be used after it.
  end_ = buffer_.get() + used;
  limit_ = buffer_.get() + wanted;
}

void JsonWriter::open_bracket(char bracket) {
  before_value();
  room(1);
  *end_++ = bracket;
  after_value_ = false;
}

void JsonWriter::close_bracket(char bracket) {
  room(1);
  *end_++ = bracket;
  // The closed array or object is itself a value of whatever encloses it, so one flag serves every
  // depth without a stack.
  after_value_ = true;
}

void JsonWriter::quoted(std::string_view text) {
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
  // The exact size: a"b has 3 bytes and 1 escape, so 6 with its quotes. The loops below can then
  // store without checking.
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
  quoted(name);
  room(1);
  *end_++ = ':';
  // The value after the colon must not get a comma of its own.
  after_value_ = false;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  quoted(text);
  after_value_ = true;
}

void JsonWriter::escaped_value(std::string_view text) {
  room(text.size() + 3);
  char* at = end_;
  *at = ',';
  // The comma is stored either way, but the pointer passes it only after a value; otherwise the
  // opening quote overwrites it. Hence room for 3 bytes beyond the text.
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
  // The lowest number, -9223372036854775808, takes 20 characters; the one more is for the comma.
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

// Recurses once for each level of nesting; the calls for brackets, keys and values place the
// commas.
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
