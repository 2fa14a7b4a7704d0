// A BASIC program of either computer listed as list lists it, and list's words about a damaged
// one, which the page shows too.
#pragma once

#include <optional>
#include <string>

#include "content/basic_listing.h"
#include "fs/chain.h"
#include "fs/file_info.h"
#include "image/disk_image.h"

// A BASIC file's listing, or the fault of its chain when it is damaged (then no listing).
struct BasicFileListing {
  std::optional<ProgramListing> listing;
  std::optional<ChainFault> fault;
};

// The listing of a BASIC program (type 16), or the other computer's (type 1) as that computer
// lists it: the part its header gives the length of, before the variables.
BasicFileListing list_basic_file(const DiskImage& disk, const FileInfo& file);

// Where a damaged program stopped the listing, for the message: the line (or after the last),
// the byte of its data, what is wrong and how many lines were listed.
std::string program_listing_stop_text(const ProgramListing& listing);
