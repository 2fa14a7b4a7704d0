// mkdir: a new, empty subdirectory made in an image in memory.
#pragma once

#include <string>
#include <string_view>

#include "commands/report.h"
#include "fs/names.h"
#include "image/disk_image.h"

struct MkdirOptions {
  std::string path;  // as typed: DIR, or DIR/NAME inside another; \xHH any byte
};

struct MkdirRequest {
  std::string path;       // the path's bytes, for messages
  std::string directory;  // the path of the directory to make it in; empty for the top level
  DosName name{};
};

// The request the options make; a failure, worded as a usage error, for a malformed path or a
// name no file can take.
Result<MkdirRequest> mkdir_request(const MkdirOptions& options);

// Makes the directory; refused, reported, where the directory to hold it is not one, or where
// the disk cannot hold it (no directories on this disk, the name taken, no free slot or number).
Report mkdir(DiskImage& disk, std::string_view image, const MkdirRequest& request);
