// JSON text without a tree.
#include "commands/json_writer.h"

#include <charconv>
#include <cstdio>
#include <iterator>

#include "commands/batch_progress.h"

namespace {

// Printable ASCII, the only bytes written here; the rest are left to Json::dump.
bool printable(char c) { return c >= 32 && c <= 126; }

template <typename Number>
void append_number(std::string& text, Number value) {
  char digits[24];
  std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
  text.append(digits, end.ptr);
}

void append_string(std::string& text, std::string_view value) {
  std::size_t escapes = 0;
  for (char c : value) {
    if (!printable(c)) {
      // Controls and bytes from 127 up: escaped, checked as UTF-8 and replaced as dump does.
      text += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    escapes += c == '"' || c == '\\';
  }
  text.push_back('"');
  if (escapes == 0) {
    text.append(value);
  } else {
    for (char c : value) {
      if (c == '"' || c == '\\') text.push_back('\\');
      text.push_back(c);
    }
  }
  text.push_back('"');
}

}  // namespace

void JsonWriter::open(char bracket) {
  before_value();
  text_.push_back(bracket);
  after_value_ = false;
}

void JsonWriter::close(char bracket) {
  text_.push_back(bracket);
  after_value_ = true;
}

void JsonWriter::before_value() {
  if (after_value_) text_.push_back(',');
}

JsonWriter& JsonWriter::key(std::string_view name) {
  if (after_value_) text_.push_back(',');
  text_.push_back('"');
  text_.append(name);
  text_.append("\":", 2);
  after_value_ = false;
  return *this;
}

void JsonWriter::any_key(std::string_view name) {
  before_value();
  append_string(text_, name);
  text_.push_back(':');
  after_value_ = false;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  append_string(text_, text);
  after_value_ = true;
}

void JsonWriter::value(bool flag) {
  before_value();
  text_ += flag ? "true" : "false";
  after_value_ = true;
}

void JsonWriter::value(std::nullptr_t) {
  before_value();
  text_ += "null";
  after_value_ = true;
}

void JsonWriter::signed_number(std::int64_t number) {
  before_value();
  append_number(text_, number);
  after_value_ = true;
}

void JsonWriter::unsigned_number(std::uint64_t number) {
  before_value();
  append_number(text_, number);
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
      text_ += json.dump(-1, ' ', false, Json::error_handler_t::replace);
      after_value_ = true;
      return;
  }
}

void write_json_line(std::string& line) {
  line.push_back('\n');  // in the same write as the line: one write for a long line
  before_standard_output();
  std::fwrite(line.data(), 1, line.size(), stdout);
}
