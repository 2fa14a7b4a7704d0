// cat: the data bytes of files, in the order named, to one place (standard output in the shell).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct CatOptions {
  std::vector<std::string> names;  // as typed: DIR/NAME, * and ?, \xHH
  bool stored = false;  // a compressed save's bytes as stored, not decoded
};

struct CatRequest {
  std::vector<std::string> patterns;  // the names' bytes
  bool stored = false;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<CatRequest> cat_request(const CatOptions& options);

// Writes the data bytes of the files the patterns match through sink.file, one after the other,
// each named by its own name as its one part: each file's content (a compressed save decoded),
// or with stored its bytes as stored. All of them or none: every file is checked first (a name
// that matches nothing, a directory, a damaged chain, a compressed save that does not decode
// is reported), and only when
// all can be read are they read and written, one file's bytes at a time. A write that fails is
// reported and ends the output.
Report command_cat(const DiskImage& disk, std::string_view image, const CatRequest& request, FileSink& sink);
