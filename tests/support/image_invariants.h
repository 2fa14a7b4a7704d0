// A consistency check of a file system that the program's own changes must keep, for tests
// that change images and then look at what they left.
#pragma once

#include <string>
#include <vector>

#include "image/disk_image.h"

// What is wrong with the image, one line each; empty when nothing is. Checks that the maps of
// in-use files are disjoint and clear of the directory's own sectors, and that every in-use
// file's chain runs from its first sector over exactly the sectors of its map, as many as its
// sector count gives and its length needs, ending in a 0, 0 link, with a header that agrees with
// the entry.
std::vector<std::string> invariant_faults(DiskImage& disk);
