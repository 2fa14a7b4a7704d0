// What the listing and the copying out must keep on any image, for the fuzz target.
#pragma once

#include "image/disk_image.h"

// Lists the image as ls and info do (erased entries too) and reads every listed file as get
// does, and aborts with a message when a file that can be read has another length than the
// listing gives, or when the text for people holds a control byte other than the line feed.
void check_listing_properties(DiskImage& disk);
