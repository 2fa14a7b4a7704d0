// Bytes from an image, a container, a manifest or a folder as text for people: the one escape
// every message and listing uses, so that no raw control byte reaches a terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Bytes outside 32 to 126, and the backslash, as \xHH (upper-case digits).
std::string escape_name(std::span<const std::uint8_t> bytes);
std::string escape_name(std::string_view bytes);
