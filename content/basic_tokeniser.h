// A BASIC program's text listing made into the program's stored lines, as the computer's
// editor would store each line typed: keywords as tokens, every literal followed by its hidden
// number, procedure calls marked, long and short IF and ELSE, {N} as byte N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

// The program lines in order of their numbers and the end marker, or the first error, with
// the text line it is on (from 1) as the Failure's line. Each text line is blanks, a line
// number and a body (one space after the number is dropped); LF or CR LF ends it; blank lines
// are passed over. A number repeated replaces the line before; a number with nothing after it
// takes that line away.
Result<std::vector<std::uint8_t>> tokenise_listing(std::string_view text);

// One line's body (the text after the line number and its space) as stored bytes, without the
// line end; a Failure saying why when the text cannot be stored.
Result<std::vector<std::uint8_t>> tokenise_body(std::string_view text);
