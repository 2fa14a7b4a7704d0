// Where new and convert write a new image: the path claimed, and the --form option's help.
#pragma once

#include <string>

#include "host/image_lock.h"

// Whether a new image may be written at path: nothing is there, or force is set and the
// file there is locked like an image being changed, so that a command changing it at the same
// time is not lost half-way; the new image replaces it afterwards. False, reported, otherwise.
bool claim_new_image(const std::string& path, bool force, ImageLock& lock);

inline constexpr const char* kFormHelp =
    "the layout: plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd (default: as the name says; "
    ".gz and .zip wrap it)";
