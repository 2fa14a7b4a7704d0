// The other computer's BASIC (type 1 files) as a text listing, as that computer's own LIST
// prints it. The listing is for reading: nothing tokenises it back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "content/basic_listing.h"

// Every line of the program part of a file's data (its first `program_length` bytes, as the
// file's header gives it; the variables after them are not text), walked by the lines' length
// fields: the number right-aligned in 4 columns, a space, the body, LF. A line is its number
// (2 bytes, high byte first), the length of the rest (2 bytes, low byte first) and the rest,
// ending in 13. A line whose header or length runs past the program part (or past the data,
// when the program length is more than there is), or whose last byte is not 13, stops the
// listing there, and so does the end of data shorter than the program length: stop says where,
// text has the whole lines before it.
ProgramListing list_zx_program(std::span<const std::uint8_t> data, std::size_t program_length);

// One line's body (without its line end) as the computer lists it: keywords spelt out, with a
// space before those from BIN on that begin with a letter (unless a space was printed just
// before or the keyword starts the line) and after those that end in a letter or $ but RND and
// INKEY$ (left off at the line's end); the hidden number after each byte 14 skipped, with the
// 14; the pound sign (96) and the copyright sign (127) in UTF-8; every other byte that does not
// print as itself written {N}: controls, the colour and position controls with their parameter
// bytes, block and user-defined graphics, and 163. The text holds no control byte.
std::string list_zx_line_body(std::span<const std::uint8_t> body);
