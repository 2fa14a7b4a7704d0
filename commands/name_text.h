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
// A NAME argument that may name a file inside a directory, DIR/NAME: as parse_name_argument,
// but each part between the '/' bytes has at most 10 bytes.
Result<std::string> parse_path_argument(std::string_view argument);
// Each of several NAME arguments as parse_path_argument reads them, in order; the first
// failure otherwise.
Result<std::vector<std::string>> parse_name_arguments(const std::vector<std::string>& arguments);

// A NAME argument as messages show it: its bytes escaped as in every output.
std::string shown_argument(const std::string& name);

// A file's name as messages and listings show it: its trailing spaces dropped, its bytes
// escaped as in every output.
std::string shown_name(const DosName& name);

// A zip member's name as output shows it: its bytes escaped as disk names are.
std::string shown_member(const std::string& member);
