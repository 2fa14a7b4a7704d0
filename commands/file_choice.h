// Choosing the files of an image that NAME arguments match.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"

// The in-use files that the names match, each once, in the order the names were given. A name
// that matches nothing is reported as `dskutil: IMAGE: NAME: no such file`; found is false then.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found);

// The one in-use file that the name matches. None, reported, when it matches no file, or more
// than one (`only_one` says why that is refused, as in "cat writes one").
std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one);
