// grep: the files of an image whose content holds a pattern: a BASIC program's listing (either
// computer's, as list shows it), the text-like bytes of any other file, or bytes given in hex
// anywhere in a file's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct GrepFieldNames {
  std::string pattern = "PATTERN", bytes = "--bytes";
};

struct GrepOptions {
  std::optional<std::string> pattern = {};  // text, matched as it is (no wildcards)
  std::optional<std::string> bytes = {};    // hex digits, two a byte, spaces between them allowed
  bool ignore_case = false;            // a to z folded (text only)
  bool names_only = false;             // each matching file once, as IMAGE: PATH
  bool json = false;
  GrepFieldNames called = {};
};

struct GrepRequest {
  std::string needle;  // the pattern's bytes, folded when ignore_case
  bool bytes = false;  // searched in the raw data of every file, reported by offset
  bool ignore_case = false;
  bool names_only = false;
  bool json = false;
};

// The request the options make; a failure, worded as a usage error, names every fault.
Result<GrepRequest> grep_request(const GrepOptions& options);

struct GrepReport {
  Report report;
  std::size_t matches = 0;  // the lines (or offsets) found
};

// Every match in the image's files, in directory order:
// - a BASIC program (type 16, or the other computer's type 1): each listing line that holds
//   the pattern, `IMAGE: PATH: 20 PRINT "HELLO"` (the line as list shows it, its number
//   unpadded);
// - any other file: each run of printable bytes (32 to 126, and tab) that holds it, shown as
//   the line, at most 100 bytes on either side of the first match in it;
// - with bytes: each place the bytes stand in any file's data, `IMAGE: PATH: offset N`.
// With json one object a match: {"image", "member", "file", "line" (the BASIC line number or
// null), "offset" (in the file's data, or null for a listing line), "text"}. A damaged file is
// searched as far as it can be read and reported; the outcome is then kFailed.
GrepReport command_grep(const DiskImage& disk, const ShownImage& image, const GrepRequest& request);
