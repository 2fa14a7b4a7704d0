// list: a BASIC program of either computer as a text listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct ListOptions {
  std::string name;  // as typed: DIR/NAME, * and ?, \xHH
  // The file by its slot index instead of the name, for a front end that shows the slots.
  std::optional<int> slot;
};

struct ListRequest {
  std::string pattern;  // the name's bytes
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<ListRequest> list_request(const ListOptions& options);

// Lists the one program the pattern matches: the listing's text printed, or given to `into`
// (one file, named by the program's own name) when there is one. A program whose bytes stop the
// listing part-way is listed up to there, and the stop reported after the text. Nothing is
// listed of a file that is not a BASIC program or whose chain is damaged.
Report list(DiskImage& disk, std::string_view image, const ListRequest& request,
            FileSink* into = nullptr);
