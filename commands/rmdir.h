// rmdir: empty subdirectories removed from an image in memory, all of them or none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"

struct RmdirOptions {
  std::vector<std::string> names;  // as typed: DIR or DIR/NAME, * and ?, \xHH
  // The directory by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
  bool force = false;  // protected directories too
};

struct RmdirRequest {
  std::vector<std::string> patterns;  // the names' bytes
  std::optional<int> slot;
  bool force = false;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<RmdirRequest> rmdir_request(const RmdirOptions& options);

// Removes the directories the patterns (or the slot) name, each erased as a file is. When any
// cannot be removed (a name that matches nothing, a file that is no directory, a directory
// that holds files or is protected), each is reported and the report does not keep the changes.
Report rmdir(DiskImage& disk, std::string_view image, const RmdirRequest& request);
