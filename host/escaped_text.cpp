// The one escape of bytes shown to people.
#include "host/escaped_text.h"

#include "host/hex_digits.h"

// Copies printable ASCII and spells any other byte as four characters, so 0x0A becomes \x0A; the
// text overload hands its bytes here.
std::string escape_name(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    // A literal backslash becomes \x5C, so a name's own text cannot pass for an escape.
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      text.push_back(static_cast<char>(byte));
    } else {
      text += "\\x";
      text.push_back(kUpperHexDigits[byte >> 4]);
      text.push_back(kUpperHexDigits[byte & 15]);
    }
  }
  return text;
}

std::string escape_name(std::string_view bytes) {
  return escape_name(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
