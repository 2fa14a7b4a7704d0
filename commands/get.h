// get: files copied out of an image, each to the place a front end's file sink gives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct GetOptions {
  std::vector<std::string> names;  // as typed: DIR/NAME, * and ?, \xHH
  bool salvage = false;  // of a damaged file, copy the bytes before the break
  bool one_file = false;  // the files go to one place the user named: one file, no directory
  bool stored = false;  // a compressed save's bytes as stored, not decoded
  // The file by its slot index instead of names, for a front end that shows the slots.
  std::optional<int> slot;
};

struct GetRequest {
  std::vector<std::string> patterns;  // the names' bytes
  bool salvage = false;
  bool one_file = false;
  bool stored = false;
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name.
Result<GetRequest> get_request(const GetOptions& options);

// Copies the files the patterns match to the sink: each directory as a folder of its name
// (sink.folder), with its files in it and so on down its tree, each file as its data bytes at
// its safe host name (host_names.h): its content (read_file_content: a compressed save
// decoded), or with stored its bytes as stored (read_stored_content). The place the files go
// is asked for first (sink.folder of no parts), once there is a file to copy. A damaged file
// (a broken chain, a compressed save that does not decode) is copied only with salvage, as
// far as its chain can be read and a compressed save as stored, and reported either way.
Report command_get(const DiskImage& disk, std::string_view image, const GetRequest& request, FileSink& sink);
