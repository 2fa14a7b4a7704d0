// Name comparison inside the image.
#include "fs/names.h"

#include <algorithm>

// The view points into `name` and must not outlive it; trailing spaces are included.
std::string_view dos_name_text(const DosName& name) {
  return std::string_view(reinterpret_cast<const char*>(name.data()), name.size());
}

unsigned char fold_letter(unsigned char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Compares all the bytes, padding too, so a shorter name has to be filled up with spaces first, as
// padded_name does.
bool name_matches(std::span<const std::uint8_t, kEntryNameSize> stored, const DosName& name) {
  return std::ranges::equal(stored, name, {}, fold_letter, fold_letter);
}

// Inner spaces stay, and a name of spaces alone gives an empty span into `stored`.
std::span<const std::uint8_t> trimmed_name(std::span<const std::uint8_t, kEntryNameSize> stored) {
  std::size_t length = stored.size();
  while (length > 0 && stored[length - 1] == ' ') --length;
  return std::span<const std::uint8_t>(stored).first(length);
}

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

namespace {

// Glob matching with one point to return to after each '*': linear in the two lengths.
bool glob_match(std::span<const std::uint8_t> name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the letters, so a '*' in the pattern is a wildcard even where the name holds a
    // '*'.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                fold_letter(static_cast<unsigned char>(pattern[p])) == fold_letter(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more byte and tries again. For AAB against *AB, the B fails on
      // the second A, so matching resumes there and succeeds.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing, so A* takes A; anything else left means the name was too short.
  return p == pattern.size();
}

}  // namespace

bool name_matches_pattern(std::span<const std::uint8_t, kEntryNameSize> stored,
                          std::string_view pattern) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  // Both sides lose their padding, so '?' cannot stand for it: AB? does not match AB.
  return glob_match(trimmed_name(stored), pattern);
}

bool wildcard_match(std::string_view bytes, std::string_view pattern) {
  return glob_match(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    pattern);
}

// A name that is too long is refused, not cut; an empty one becomes all spaces.
std::optional<DosName> padded_name(std::string_view name) {
  if (name.size() > kDosNameSize) return std::nullopt;
  DosName padded;
  padded.fill(' ');
  std::ranges::copy(name, padded.begin());
  return padded;
}
