// A file's data as get and cat copy it out of an image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"

// The file's data bytes, as the menu's L copies them (the other computer's types by their own
// layout); none, reported, when its chain is broken.
std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file);
