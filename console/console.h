// The console the commands talk through: keys, typed lines and printed text.
//
// Two input channels are mixed. Keys (menu choices, Y/N answers) come one at a time without
// echo; names are typed as echoed lines on standard input. On a terminal the keys come straight
// from the terminal; otherwise keys and lines are read in order from the one byte stream of
// standard input, and line feeds are never keys. Either way a carriage return directly before
// a line feed is dropped, and all output is flushed before any input is awaited.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "host/key_input.h"

struct Console {
  // Input: standard input (through the C library), or the bytes of a string.
  std::FILE* in = nullptr;
  std::string in_memory;
  std::size_t in_memory_pos = 0;
  // Bytes read from the input but not yet delivered, oldest first: a carriage return can only
  // be told from the first half of a CR LF by the byte after it.
  int ahead[2] = {0, 0};
  int ahead_count = 0;
  bool keys_from_terminal = false;

  // Output: a C stream, or appended to a string.
  std::FILE* out = nullptr;
  std::string captured;
  // The system's error of the first write or flush of `out` that failed (a full disk, a closed
  // stream), or 0: the session goes on, and its end says that output was lost.
  int lost_output_error = 0;
};

// The console of the running program: standard input and standard output.
Console standard_console();

// A console that reads the given bytes as a script (piped mode) and captures what is printed.
Console memory_console(std::string input);

// Formats are checked as the C99 conversions that print_format's vsnprintf gives on every build.
// GCC's plain printf check follows the host C library instead (on some hosts a narrower one), so
// it is asked for gnu_printf; clang knows only printf, which means C99 there.
#if defined(__clang__)
#define PRINTF_CHECKED(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define PRINTF_CHECKED(format_index, first_arg) \
  __attribute__((format(gnu_printf, format_index, first_arg)))
#endif

// Output.
void write_text(Console& con, std::string_view text);
void print_format(Console& con, const char* format, ...) PRINTF_CHECKED(2, 3);
void flush_output(Console& con);

// Longest text of decimal_text: the digits of the largest 32-bit value.
inline constexpr std::size_t kDecimalDigitsMax = 10;

// Writes value in decimal, right-aligned in `width` places as printf's "%*u" does, to out
// (at least max(width, kDecimalDigitsMax) bytes); returns the length written. For output that
// is printed many times over (listing lines, progress), where printf costs more than the rest.
std::size_t decimal_text(std::uint32_t value, std::size_t width, char* out);

// The line channel: one byte of standard input (0 to 255), or kEndOfInput. A CR LF pair is
// delivered as its LF alone; every other byte, a lone CR too, is delivered as it is, once, in
// order. peek_char gives what read_char will give next without taking it.
int read_char(Console& con);
int peek_char(Console& con);

// Reads one key press; a lower-case letter a to z comes back in upper case, every other value
// unchanged. Returns kEndOfInput when no key can come.
int read_key_upper(Console& con);

// Writes a key the menu has read, as it shows it after its prompt. A key from a terminal that
// is a control character (below 32, or 127) is written in caret notation, ^A or ^[ or ^?, so
// that the terminal never takes it as a command of its own; a key from a script is written as
// the byte it is.
void echo_key(Console& con, int key);

// Reads and discards line feeds; returns the first other character, or kEndOfInput.
int next_non_newline(Console& con);

// Prints the prompt as it stands, then reads one whitespace-delimited word. The white space
// after the word stays unread. No word before the end of input gives no name.
std::optional<std::string> prompt_word(Console& con, std::string_view prompt);
