// The text of ls and info over a batch: each image that could be read shown in turn, under a
// heading when there may be several.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/batches.h"

// Calls show for each image that could be read, with the text of several images in blocks
// headed by their paths and separated by a blank line. A hard-disk image named whole is given
// to show_hard_disk, which returns whether all went well.
int each_image(const std::vector<std::string>& images, ImagePart part, ReadLayout layout, bool json,
               const std::function<void(const BatchImage&, DiskImage&)>& show,
               const std::function<bool(const BatchImage&, OpenHardDisk&)>& show_hard_disk);
