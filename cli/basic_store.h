// BASIC programs as text for the one-shot commands: put --basic's part of put.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fs/basic_file.h"
#include "fs/names.h"
#include "image/disk_image.h"

// Tokenises the listing `text` read from host file `path` and stores it in the image as a
// BASIC program called name, with the autorun line, replacing and date of `options`. A listing with an error is
// reported as `dskutil: PATH:LINE: what is wrong`, a refused store as put reports it; the exit
// status (the image in memory unchanged unless it is 0).
int store_basic_listing(DiskImage& disk, const std::string& image, const std::string& path,
                        std::span<const std::uint8_t> text, const DosName& name,
                        const BasicStoreOptions& options);
