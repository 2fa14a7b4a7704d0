// The menu loop: one key, one command, until Q.
#pragma once

#include "console/console.h"
#include "image/disk_image.h"

void show_menu(Console& con);

// The unsaved-changes guard before N, O and Q: asks whether to save, and saves on Y.
void confirm_unsaved(DiskImage& disk, Console& con);

// Shows the menu and runs commands until Q or the end of input.
void run_menu(DiskImage& disk, Console& con);
