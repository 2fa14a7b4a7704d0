// Choosing files for the commands not yet over the commands' library: commands/file_choice.h's
// choices, their failures printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_choice.h"

// As commands/file_choice.h, each failure printed as `dskutil: IMAGE: NAME: ...`; found (or the
// result) false or none when there was one.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found);
std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one);
std::optional<int> chosen_directory(DiskImage& disk, const std::string& image,
                                    const std::string& path);
