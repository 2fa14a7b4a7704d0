// diff: what differs between two disks, file by file: the files only on one of them, and the
// files on both that differ, saying in what (directory, type, content, length, addresses,
// flags, date, type information).
#pragma once

#include <string>

#include "commands/batch_image.h"
#include "commands/report.h"
#include "image/disk_image.h"

struct DiffRequest {
  bool json = false;
};

struct DiffReport {
  Report report;
  bool different = false;
};

// Files are matched by path, a to z folded; a file left over on both sides under the same name
// in another directory, once on each, is the same file moved. Text, in the order of A's
// directory and then B's:
//   only in A: PATH
//   only in B: PATH
//   PATH: content differs from byte 1200; length 5000 / 5120; date 2025-10-04T00:48 / -
// (A and B as their labels, each value A's and then B's). With json, one object a file:
// {"a", "b", "path", "only_in" ("a", "b" or null), "path_b" (where a moved file is on B, or
// null), "differences" (a list of: directory, type, content, length, start, execute, autorun,
// flags, date, type_information), "first_difference" (the first byte of content that differs,
// or null), "file_a" and "file_b" (as ls --json lists them, or null)}. A damaged file's content
// is compared as far as it reads, and reported; the outcome is then kFailed.
DiffReport command_diff(const DiskImage& a, const ShownImage& a_image, const DiskImage& b, const ShownImage& b_image,
                const DiffRequest& request);
