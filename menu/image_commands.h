// The commands that move a whole image: N (new), O (open) and W (write).
#pragma once

#include "console/console.h"
#include "image/disk_image.h"

// N: an empty, all-zero image; marks it loaded and unsaved. Prints nothing.
void cmd_new(DiskImage& disk, Console& con);

// O: asks for an image file and reads it whole, if it has exactly the size of an image.
void cmd_open(DiskImage& disk, Console& con);

// W: asks for a file name and writes the image bytes to it, whether or not an image is loaded,
// holding the image's lock meanwhile where the file is there to be locked.
void cmd_write(DiskImage& disk, Console& con);
