// Names as typed and as shown.
#include "commands/name_text.h"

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
  Result<std::string> bytes = argument_bytes(argument);
  if (!bytes || bytes->size() <= kMostNameBytes) return bytes;
  std::size_t begin = 0;
  for (;;) {
    std::size_t slash = bytes->find('/', begin);
    std::size_t end = slash == std::string::npos ? bytes->size() : slash;
    if (end - begin > kMostNameBytes)
      return fail("'" + std::string(argument) + "': a name has at most 10 bytes");
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return bytes;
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

std::string shown_name(const DosName& name) { return escape_name(trimmed_name(name)); }

std::string shown_member(const std::string& member) { return shown_argument(member); }
