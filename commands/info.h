// info: an image as a whole, as text for people or a JSON line.
#pragma once

#include "commands/batch_image.h"
#include "commands/report.h"
#include "image/disk_image.h"

// The image read as far as its directory and boot sector.
Report command_info(const DiskImage& disk, const ShownImage& image, bool json);
