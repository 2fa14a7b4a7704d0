// Words that several commands and every front end say alike, made in one place.
#pragma once

#include <string>
#include <string_view>

// An image's block could not be had.
inline std::string no_memory_for_image_text() { return "not enough memory for an image"; }

// A change that could not be written back, and why: the image on the disk is untouched.
inline std::string left_as_it_was_text(std::string_view why) {
  std::string text(why);
  text.append("; the image is left as it was");
  return text;
}

// A file to be stored that no disk could hold, refused before it is read.
inline std::string too_large_for_any_disk_text() { return "too large for any disk; nothing is stored"; }

// A file to be stored whose bytes could not be read, and why.
inline std::string cannot_read_text(std::string_view why) {
  std::string text("cannot read: ");
  text.append(why);
  return text;
}
