// D: the menu's catalogue, four entries to an 80-column row, with the free space.
#pragma once

#include "console/console.h"
#include "image/disk_image.h"

void cmd_catalogue(DiskImage& disk, Console& con);
