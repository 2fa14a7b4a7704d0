// check: what is wrong with an image's file system, one line a finding or a JSON line.
#pragma once

#include "commands/batch_image.h"
#include "commands/report.h"
#include "image/disk_image.h"

// The image read whole. The outcome is kFailed when anything is found wrong.
Report command_check(const DiskImage& disk, const ShownImage& image, bool json);
