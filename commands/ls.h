// ls: the files of an image, as text for people, names for scripts, or a JSON line.
#pragma once

#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct LsOptions {
  bool all = false;    // the erased entries too, each marked recoverable where undelete can
  bool names = false;  // only the files' paths, one a line, as a NAME argument takes them
  bool json = false;
  // The files to list, as typed (DIR/NAME, * and ?, \xHH); none for all. A directory named
  // without wildcards stands for the files it holds.
  std::vector<std::string> paths;
};

// A failure, worded as a usage error, for options that contradict each other or a malformed
// path.
Status check_ls_options(const LsOptions& options);

// The image read (as ls_part says), listed as the options ask.
Report command_ls(const DiskImage& disk, const ShownImage& image, const LsOptions& options);

// The JSON line that command_ls reports with options.json and no paths, written into `line`
// (cleared first): a batch writes every image's line through one writer, with no copy of its
// own.
void write_ls_line(JsonWriter& line, const DiskImage& disk, const ShownImage& image,
                   const LsOptions& options);

// Whether ls needs the whole image rather than its directory: whether erased entries can be
// brought back depends on their chains.
bool ls_reads_whole_image(const LsOptions& options);
