// A BASIC program of either computer listed as list lists it, and list's words about a damaged
// one, which the page shows too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "content/basic_listing.h"
#include "fs/file_info.h"
#include "image/disk_image.h"

// A BASIC file's listing, or what keeps its content from being read (then no listing).
struct BasicFileListing {
  std::optional<ProgramListing> listing;
  std::optional<std::string> damage;  // content_fault_text: a broken chain, bytes not decoded
  // The bytes of the program's length, as its entry gives it, after the program's end marker,
  // which the listing does not show (bytes_after_program_end).
  std::size_t after_end = 0;
};

// The listing of a BASIC program (type 16), or the other computer's (type 1) as that computer
// lists it: the part its header gives the length of, before the variables; a program saved
// compressed listed from its content decoded.
BasicFileListing list_basic_file(const DiskImage& disk, const FileInfo& file);

// Where a damaged program stopped the listing, for the message: the line (or after the last),
// the byte of its data, what is wrong and how many lines were listed.
std::string program_listing_stop_text(const ProgramListing& listing);

// The note after a listing that leaves bytes of the program's length unlisted.
std::string unlisted_bytes_text(std::size_t count);
