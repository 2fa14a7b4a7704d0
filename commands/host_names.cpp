// Host names from disk names.
#include "commands/host_names.h"
#include "host/hex_digits.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kRefusedByWindows = "/\\:*?\"<>|%";

bool needs_escape(std::uint8_t byte) {
  return byte < 32 || byte > 126 || kRefusedByWindows.find(static_cast<char>(byte)) != std::string_view::npos;
}

void append_escaped(std::string& text, std::uint8_t byte) {
  text.push_back('%');
  text.push_back(kUpperHexDigits[byte >> 4]);
  text.push_back(kUpperHexDigits[byte & 15]);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Windows takes a name for a device by the part before its first dot, without the spaces that
// end that part, in any case: "con.txt" and "CON .txt" are the console as "CON" is, and the
// console's own two halves, CONIN$ and CONOUT$, open it too.
bool is_reserved_device(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::ranges::transform(stem, stem.begin(), upper);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  if (std::ranges::find(kDevices, stem) != kDevices.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string safe_host_name(std::span<const std::uint8_t> disk_name) {
  std::size_t length = disk_name.size();
  while (length > 0 && disk_name[length - 1] == ' ') --length;
  // The trailing dots (and spaces before them) that Windows would drop.
  std::size_t plain_end = length;
  while (plain_end > 0 && (disk_name[plain_end - 1] == '.' || disk_name[plain_end - 1] == ' '))
    --plain_end;
  std::string name;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t byte = disk_name[i];
    if (needs_escape(byte) || i >= plain_end)
      append_escaped(name, byte);
    else
      name.push_back(static_cast<char>(byte));
  }
  if (name.empty()) return "%20";
  if (is_reserved_device(name)) {
    std::uint8_t first = static_cast<std::uint8_t>(name[0]);
    name.erase(0, 1);
    std::string escaped;
    append_escaped(escaped, first);
    name.insert(0, escaped);
  }
  return name;
}

std::string disk_name_of_host(std::string_view host_name) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string name;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    int high = i + 2 < host_name.size() && host_name[i] == '%' ? digit(host_name[i + 1]) : -1;
    int low = high >= 0 ? digit(host_name[i + 2]) : -1;
    if (low < 0) {
      name.push_back(host_name[i]);
      continue;
    }
    name.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return name;
}
