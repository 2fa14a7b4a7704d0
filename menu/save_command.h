// S: copying a host file into the image as a new file.
#pragma once

#include "console/console.h"
#include "image/disk_image.h"
#include "host/host_file.h"

// S once the host file is open: the checks, the name prompt and the store, with its messages.
void save_host_file(DiskImage& disk, Console& con, InputFile& input);

// S: asks for a host file and stores it in the loaded image under a name asked for next.
// Silent without a loaded image or when the host file cannot be opened.
void cmd_save_into_image(DiskImage& disk, Console& con);
