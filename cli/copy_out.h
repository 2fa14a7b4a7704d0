// A file's data as get and cat copy it out of an image (the words for a damaged one, which every
// command reading files gives, are in finding_text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/finding_text.h"  // damaged_file_text, salvaged_file_text
#include "fs/chain.h"
#include "fs/file_info.h"
#include "image/disk_image.h"

// The file's data bytes, as the menu's L copies them (the other computer's types by their own
// layout); none, reported, when its chain has a fault.
std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file);
