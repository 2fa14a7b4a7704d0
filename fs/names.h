// File names inside the image: ten bytes padded with spaces, compared with a to z folded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fs/layout.h"

// A file name inside the image: exactly 10 bytes, padded with spaces.
inline constexpr std::size_t kDosNameSize = kEntryNameSize;
using DosName = std::array<unsigned char, kDosNameSize>;

// The name as text, all ten bytes.
std::string_view dos_name_text(const DosName& name);

// The letters a to z as A to Z; every other byte as it is.
unsigned char fold_letter(unsigned char c);

// Whether a stored name and a name are the same with a to z folded, every byte compared.
bool name_matches(std::span<const std::uint8_t, kEntryNameSize> stored, const DosName& name);

// The stored name without its trailing spaces.
std::span<const std::uint8_t> trimmed_name(std::span<const std::uint8_t, kEntryNameSize> stored);

// Whether the pattern has a wildcard: '*' (any run of bytes) or '?' (any one byte).
bool has_wildcards(std::string_view pattern);

// Whether a stored name matches a pattern: a to z folded, every other byte as it is, '*' and
// '?' as wildcards, and trailing spaces of neither significant. A pattern without wildcards
// is the same name as the stored one.
bool name_matches_pattern(std::span<const std::uint8_t, kEntryNameSize> stored,
                          std::string_view pattern);

// Whether bytes match a pattern: a to z folded, every other byte as it is, '*' and '?' as
// wildcards; trailing spaces count.
bool wildcard_match(std::string_view bytes, std::string_view pattern);

// The name padded with spaces to 10 bytes; none when it is longer.
std::optional<DosName> padded_name(std::string_view name);
