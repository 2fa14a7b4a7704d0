// attr: the hidden and protected flags of files of an image in memory set or cleared.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"

// What the front end calls each choice, for the messages about them.
struct AttrFieldNames {
  std::string hidden = "--hidden", visible = "--visible", is_protected = "--protected",
              unprotected = "--unprotected";
};

struct AttrOptions {
  std::vector<std::string> names;  // as typed: DIR/NAME, * and ?, \xHH
  // The file by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
  bool hidden = false, visible = false, is_protected = false, unprotected = false;
  AttrFieldNames called;
};

struct AttrRequest {
  std::vector<std::string> patterns;  // the names' bytes
  std::optional<int> slot;
  std::optional<bool> hidden, is_protected;  // none leaves the flag as it is
};

// The request the options make; a failure, worded as a usage error, for choices that
// contradict, no choice at all or a malformed name.
Result<AttrRequest> attr_request(const AttrOptions& options);

// Sets the flags of every file the patterns (or the slot) name; when any names no file, each
// is reported and nothing is changed.
Report attr(DiskImage& disk, std::string_view image, const AttrRequest& request);
