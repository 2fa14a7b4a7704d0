// Names as typed and as shown: NAME arguments read into bytes, and the bytes of names from an
// image escaped for every output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/names.h"
#include "host/escaped_text.h"  // escape_name
#include "host/result.h"

// A NAME argument as bytes: \xHH (either case) stands for one byte. A failure, worded as the
// usage error, for a malformed escape or a name longer than 10 bytes.
Result<std::string> parse_name_argument(std::string_view argument);
// A NAME argument that may name a file inside a directory, DIR/NAME, as a path pattern
// (fs/subdirectories.h path_parts): each part between the typed '/' has at most 10 bytes, and
// a '/' or '\' that an escape gives (\x2F, \x5C) is a byte of the name, written after a
// backslash in the pattern, so that a\x2Fb names the top-level file a/b and a/b the file b
// in the directory a.
Result<std::string> parse_path_argument(std::string_view argument);
// Each of several NAME arguments as parse_path_argument reads them, in order; the first
// failure otherwise.
Result<std::vector<std::string>> parse_name_arguments(const std::vector<std::string>& arguments);

// A NAME argument as messages show it: its bytes escaped as in every output.
std::string shown_argument(const std::string& name);

// A file's name as messages and listings show it: its trailing spaces dropped, its bytes
// escaped as in every output, and a '/' of its own as \x2F, since '/' joins a path's parts.
std::string shown_name(const DosName& name);
// The same for a name's bytes as typed (parse_name_argument's, or a path pattern's last part).
std::string shown_name(std::string_view bytes);

// A path pattern (parse_path_argument) as messages show it: each part shown as shown_name
// shows a name, joined by '/'.
std::string shown_pattern(std::string_view pattern);

// A zip member's name as output shows it: its bytes escaped as disk names are.
std::string shown_member(const std::string& member);
