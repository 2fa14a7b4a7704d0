// mv: a file of an image in memory renamed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/report.h"
#include "fs/names.h"
#include "image/disk_image.h"

struct MvOptions {
  std::string old_name;  // as typed: a name or a pattern matching one file, DIR/NAME, \xHH
  std::string new_name;  // as typed, at most 10 bytes
  // The file by its slot index instead of old_name, for a front end that shows the slots.
  std::optional<int> slot;
};

struct MvRequest {
  std::string pattern;  // old_name's bytes
  std::optional<int> slot;
  DosName new_name{};
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<MvRequest> mv_request(const MvOptions& options);

// Renames the one file the pattern (or the slot) names; refused, reported, when it names no
// in-use file or several, or when another file of its directory has the new name.
Report mv(DiskImage& disk, std::string_view image, const MvRequest& request);
