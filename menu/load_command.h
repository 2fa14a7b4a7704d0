// L: copying a file out of the image into a host file.
#pragma once

#include "console/console.h"
#include "image/disk_image.h"

// L: asks for a name inside the image and a host file, and copies the file's data bytes.
void cmd_load_from_image(DiskImage& disk, Console& con);
