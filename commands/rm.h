// rm: files erased from an image in memory, all of them or none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"

struct RmOptions {
  std::vector<std::string> names;  // as typed: DIR/NAME, * and ?, \xHH
  bool force = false;              // protected files too
  // The file by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
};

struct RmRequest {
  std::vector<std::string> patterns;  // the names' bytes
  bool force = false;
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<RmRequest> rm_request(const RmOptions& options);

// Erases the files the patterns match: type byte 0 and the map cleared, the rest of each entry
// kept for undelete. When any cannot be erased, each is reported and the report does not keep
// the changes.
Report rm(DiskImage& disk, std::string_view image, const RmRequest& request);
