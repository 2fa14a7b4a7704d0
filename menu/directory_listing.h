// D: the directory listing, four entries to an 80-column row, with the free space.
#pragma once

#include "console/console.h"
#include "image/disk_image.h"

void cmd_directory(DiskImage& disk, Console& con);
