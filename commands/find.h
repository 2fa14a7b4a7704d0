// find: the files of an image that match a name, a type, a size, a date or a flag, as
// `IMAGE: PATH` lines or JSON lines, across its directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/report.h"
#include "fs/entry_fields.h"
#include "image/disk_image.h"

// What the front end calls each value, for the messages about it.
struct FindFieldNames {
  std::string name = "--name", type = "--type", larger = "--larger", smaller = "--smaller",
              newer = "--newer", older = "--older";
};

// The values as typed; an empty optional is a test not asked for.
struct FindOptions {
  std::optional<std::string> name = {};  // * and ?, a to z folded, \xHH; DIR/NAME matches a path
  std::optional<std::string> type = {};  // a number, or a type's name as ls shows it (zx-basic)
  std::optional<std::string> larger = {}, smaller = {};  // bytes, or with K (1024)
  std::optional<std::string> newer = {}, older = {};     // YYYY-MM-DD or YYYY-MM-DDTHH:MM
  bool hidden = false, is_protected = false;
  bool json = false;
  FindFieldNames called = {};
};

struct FindRequest {
  // The name's parts as bytes, split at '/': one part matches a file's name in any
  // directory; more match its whole path, part by part.
  std::vector<std::string> name_parts;
  std::optional<std::uint8_t> type;
  std::optional<std::uint32_t> larger, smaller;  // length above, below
  std::optional<FileDate> newer, older;          // a date of saving after, before
  bool hidden = false, is_protected = false;
  bool json = false;
};

// The request the options make; a failure, worded as a usage error, names every fault, one a
// line.
Result<FindRequest> find_request(const FindOptions& options);

// The type a --type value names: a number 1 to 63, or the name ls shows for a type with a to z
// folded, '-' or '_' for its spaces and its '$' left off at will (basic, code, screen,
// number-array, zx-basic, dir, "type 40").
std::optional<std::uint8_t> type_named(std::string_view text);

// What find reports of one image: its lines, and how many files matched.
struct FindReport {
  Report report;
  std::size_t matches = 0;
};

// The in-use files (directories too) that pass every test asked, in directory order: text
// `IMAGE: PATH` a line, or with json one object a line ({"image", "member", "file"}). Reads
// only the directory.
FindReport command_find(const DiskImage& disk, const ShownImage& image, const FindRequest& request);
