// Choosing the files of an image that NAME arguments match, and the directories that paths name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "fs/file_info.h"
#include "fs/name_suggestions.h"
#include "image/disk_image.h"

// What a name or pattern that matches nothing is told: `none` ("no such file"), and the names
// of the disk's files (of `among`) closest to it, as NAME arguments take them:
// `no such file; did you mean 'POPCORN .M'?`.
std::string not_found_text(const DiskImage& disk, const std::string& pattern, SuggestAmong among,
                           std::string_view none);

// The in-use files that the names match, each once, in the order the names were given. A name
// that matches nothing is reported as `IMAGE: NAME: no such file` (not_found_text), an error
// of the report.
std::vector<FileInfo> matching_files(const DiskImage& disk, std::string_view image,
                                     const std::vector<std::string>& names, Report& report);

// The one in-use file that the name matches. None, reported, when it matches no file, or more
// than one (`only_one` says why that is refused, as in "cat writes one").
std::optional<FileInfo> single_matching_file(const DiskImage& disk, std::string_view image,
                                             const std::string& name, std::string_view only_one,
                                             Report& report);

// The file in slot `index` (a slot index, as FileInfo::index) as the listing with erased
// entries has it: an in-use one, or with `erased` an erased one. None, reported as
// `IMAGE: no such file` (`IMAGE: no erased file of that name`), for any other slot: for a
// front end that names files by their slots.
std::optional<FileInfo> file_in_slot(const DiskImage& disk, std::string_view image, int index,
                                     bool erased, Report& report);

// The files a command works on: the one in slot `slot` when the front end names a file by its
// slot, otherwise those the patterns match (matching_files).
std::vector<FileInfo> chosen_files(const DiskImage& disk, std::string_view image,
                                   const std::vector<std::string>& patterns,
                                   std::optional<int> slot, Report& report);

// A path pattern (parse_path_argument) split at its last '/': the directory's pattern (empty
// for the top level) and the name's bytes.
struct TargetPath {
  std::string directory;
  std::string name;
};
TargetPath split_target(const std::string& bytes);

// The one directory a path names (DIR, DIR/DIR, ...), as the slot index of its entry; -1 for an
// empty path, the top level. None, reported as `IMAGE: PATH: no such directory` (or that it
// matches several), otherwise.
std::optional<int> chosen_directory(const DiskImage& disk, std::string_view image,
                                    const std::string& path, Report& report);
