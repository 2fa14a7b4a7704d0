// JSON written straight into a string, byte for byte as Json::dump writes it compact: the
// listing of a whole archive is mostly these lines, and building a Json tree for each file
// costs many times what writing its text does.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_support.h"

class JsonWriter {
 public:
  // Appends to text, which the caller may clear and reuse from line to line.
  explicit JsonWriter(std::string& text) : text_(text) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // The key of the next member of an object: one of this program's own names, printable
  // ASCII with no quote or backslash, written as it is.
  JsonWriter& key(std::string_view name);

  // Text that is not UTF-8 is written with the replacement character for its bad bytes.
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(bool flag);
  void value(std::nullptr_t);
  void value(std::signed_integral auto number) { signed_number(number); }
  void value(std::unsigned_integral auto number) { unsigned_number(number); }
  template <typename T>
  void value(const std::optional<T>& optional) {
    if (optional) value(*optional);
    else value(nullptr);
  }
  // Any Json value, as dump writes it.
  void value(const Json& json);

  // key(name).value(v), for the members of an object.
  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name).value(v);
  }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void any_key(std::string_view name);  // a key from a Json object, escaped as need be
  void signed_number(std::int64_t number);
  void unsigned_number(std::uint64_t number);

  std::string& text_;
  bool after_value_ = false;  // a value has been written in the open array or object
};

// One line of JSON Lines on standard output: adds the line feed to line and writes it.
void write_json_line(std::string& line);
