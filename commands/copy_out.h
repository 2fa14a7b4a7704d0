// A file's data as get and cat copy it out of an image, and the words for a damaged one that
// every command reading files gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/chain.h"
#include "fs/file_info.h"
#include "image/disk_image.h"

// A damaged file's message: the fault as check words it, then what the command did about it,
// as in "...; nothing is copied".
std::string damaged_file_text(const ChainFault& fault, std::string_view done);

// A salvaged file's message: the fault, and how much of the file's `length` bytes was kept.
std::string salvaged_file_text(const ChainFault& fault, std::uint64_t kept, std::uint64_t length);

// The file's data bytes, as the menu's L copies them (the other computer's types by their own
// layout); none, reported, when its chain has a fault.
std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file);
