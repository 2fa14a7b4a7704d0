// Name comparison inside the image.
#include "fs/names.h"

#include <algorithm>

std::string_view dos_name_text(const DosName& name) {
  return std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
}

unsigned char fold_letter(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

bool name_matches(std::span<const std::uint8_t, kEntryNameSize> stored, const DosName& name) {
  return std::ranges::equal(stored, name, {}, fold_letter, fold_letter);
}
