// What check and repair must keep on any image, for the fuzz target.
#pragma once

#include "image/disk_image.h"

// Checks and repairs a copy of the image, and aborts with a message when repair changed a
// file that the check found sound, left a finding it said it mended, changed a clean image,
// or found more to do on a second pass; or when undelete brought back a file with an error.
void check_repair_properties(const DiskImage& disk);
