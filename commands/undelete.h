// undelete: erased files of an image in memory brought back when their chain is whole and
// their sectors free.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"

struct UndeleteOptions {
  std::vector<std::string> names;  // as typed: the erased files' names, * and ?, \xHH
  // The erased entry by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
};

struct UndeleteRequest {
  std::vector<std::string> patterns;  // the names' bytes
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<UndeleteRequest> undelete_request(const UndeleteOptions& options);

// Brings back every erased entry each pattern (or the slot) names that can be, printing a line
// for each (`IMAGE: NAME: brought back: TYPE, N bytes in S sectors`). A name erased more than
// once matches several entries: those that cannot come back are printed as left erased, and
// the name fails only when none can. When a name fails, each is reported and the report does
// not keep the changes; its text is for showing once they are written.
Report undelete(DiskImage& disk, std::string_view image, const UndeleteRequest& request);
