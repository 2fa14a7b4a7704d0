// A BASIC program's stored lines as a text listing that reads back to the same lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Where a listing stopped before the end marker: the byte of the program where the line that
// could not be listed starts, its number when its header is whole, and what is wrong.
struct ListingStop {
  std::size_t offset = 0;
  std::optional<std::uint16_t> line;
  std::string message;
};

// Every line up to the end marker, walked by the lines' lengths: the number right-aligned in
// 5 columns, a space, the body, LF. Keywords are spelt out with a space before them (unless
// one is there already from the number or a keyword before) and after them when they end in a
// letter or $; hidden numbers are left out; a byte that would not read back the same is
// written {N} (controls, bytes above 126 that are no token, {, anything after REM that is not
// plain text, letters that would be read as a keyword, an IF or ELSE the line's rule would
// give the other token of). The text is plain ASCII. A line that runs past the data, or a
// program with no end marker, stops the listing there: stop says where, text has the lines
// before it.
struct ProgramListing {
  std::string text;
  std::size_t lines = 0;
  std::optional<ListingStop> stop;
  // Where the program ends in the data, when it lists whole: past the end marker of a native
  // program, at the end of the other computer's program part.
  std::size_t end = 0;
};
ProgramListing list_program(std::span<const std::uint8_t> data);

// How many bytes of the program's length lie after its end, which the listing does not show:
// those from the listing's end up to `program_length` (a native program's entry gives it as
// the end of its program part, NVARS; some programs saved by the computer hold 1,024 bytes
// there), as far as the data's `data_size` bytes reach. 0 when the listing stopped early. The
// other computer's program part ends with its last line, so it has none.
std::size_t bytes_after_program_end(const ProgramListing& listing, std::size_t program_length,
                                    std::size_t data_size);

// One line's body (without its line end) as the listing writes it.
std::string list_line_body(std::span<const std::uint8_t> body);

// Both computers store a program line alike: its number (2 bytes, high byte first), the length
// of the rest (2 bytes, low byte first), the body and a line end (13), which the length counts.
// What is said of a line that cannot be read, in the words of the program's kind.
struct StoredLineWords {
  const char* header_cut;  // fewer than 4 bytes are left for the line's header
  const char* runs_past;   // the length runs past the program
};
// Appends the line at `at` of `program` to the listing, its number right-aligned in `width`
// columns, a space, the body as `body_text` writes it and LF, and moves `at` past it; false,
// with the listing's stop set, when the line cannot be read.
bool list_stored_line(std::span<const std::uint8_t> program, std::size_t& at, int width,
                      std::string (*body_text)(std::span<const std::uint8_t>),
                      const StoredLineWords& words, ProgramListing& listing);
