// repair: what check finds mended in an image in memory, where that can be done without
// guessing.
#pragma once

#include <string_view>

#include "commands/report.h"
#include "image/disk_image.h"

// Mends what can be mended and prints a line for each mend (`IMAGE: NAME: mended: ...`), one
// for each finding left (`IMAGE: NAME: left alone: SEVERITY: ...`), or `IMAGE: nothing to
// mend`. The mends are kept even when findings are left, and the outcome is then kFailed,
// without a notice (the lines say what is left). The image is marked unsaved only when
// something was mended, and stays so when it was unsaved before.
Report repair(DiskImage& disk, std::string_view image);
