// Names as typed and as shown.
#include "commands/name_text.h"

#include "fs/subdirectories.h"
#include "host/hex_digits.h"

namespace {

constexpr std::size_t kMostNameBytes = 10;

}  // namespace

namespace {

Result<std::string> argument_bytes(std::string_view argument) {
  std::string bytes;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '\\') {
      bytes.push_back(argument[i]);
      continue;
    }
    bool escape = i + 3 < argument.size() && (argument[i + 1] == 'x' || argument[i + 1] == 'X');
    int high = escape ? hex_value(argument[i + 2]) : -1;
    int low = escape ? hex_value(argument[i + 3]) : -1;
    if (high < 0 || low < 0)
      return fail("'" + std::string(argument) +
                  "': a backslash in a name starts an escape \\xHH");
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return bytes;
}

}  // namespace

Result<std::string> parse_name_argument(std::string_view argument) {
  Result<std::string> bytes = argument_bytes(argument);
  if (bytes && bytes->size() > kMostNameBytes)
    return fail("'" + std::string(argument) + "': a name has at most 10 bytes");
  return bytes;
}

Result<std::string> parse_path_argument(std::string_view argument) {
  std::string pattern;
  std::size_t part_bytes = 0;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] == '/') {
      pattern.push_back('/');
      part_bytes = 0;
      continue;
    }
    // One byte of a name: typed, or \xHH, which alone can give a '/' or a '\\' of the name's
    // own; those two are written after a backslash (path_parts).
    std::size_t typed = argument[i] == '\\' ? 4 : 1;
    Result<std::string> byte = argument_bytes(argument.substr(i, typed));
    if (!byte) return fail("'" + std::string(argument) +
                           "': a backslash in a name starts an escape \\xHH");
    if ((*byte)[0] == '/' || (*byte)[0] == '\\') pattern.push_back('\\');
    pattern += *byte;
    i += typed - 1;
    if (++part_bytes > kMostNameBytes)
      return fail("'" + std::string(argument) + "': a name has at most 10 bytes");
  }
  return pattern;
}

Result<std::vector<std::string>> parse_name_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) {
    Result<std::string> name = parse_path_argument(argument);
    if (!name) return std::move(name).failure();
    names.push_back(std::move(*name));
  }
  return names;
}

std::string shown_argument(const std::string& name) {
  return escape_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

namespace {

// A name's bytes as every output shows them: escape_name's escapes, and its own '/' as \x2F,
// so that a top-level file named a/b is never shown as b in the directory a.
std::string shown_name_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (char c : escape_name(bytes)) {
    if (c == '/') text += "\\x2F";
    else text.push_back(c);
  }
  return text;
}

}  // namespace

std::string shown_pattern(std::string_view pattern) {
  std::string text;
  bool first = true;
  for (const std::string& part : path_parts(pattern)) {
    if (!first) text.push_back('/');
    first = false;
    text += shown_name(part);
  }
  return text;
}

std::string shown_name(const DosName& name) { return shown_name_bytes(trimmed_name(name)); }

std::string shown_name(std::string_view bytes) {
  return shown_name_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string shown_member(const std::string& member) { return shown_argument(member); }
