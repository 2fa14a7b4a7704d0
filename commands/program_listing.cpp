// BASIC programs listed as list lists them, and its words about them.
#include "commands/program_listing.h"

#include "content/zx_basic_listing.h"
#include "fs/entry_fields.h"
#include "fs/kept_file.h"
#include "fs/layout.h"

BasicFileListing list_basic_file(const DiskImage& disk, const FileInfo& file) {
  BasicFileListing listed;
  // Given somewhere to put the fault, the read gives a file whatever the chain holds.
  std::optional<KeptFile> kept = read_kept_file(disk, file.index, &listed.fault);
  if (listed.fault || !kept) return listed;
  if (file.type != kForeignBasic) listed.listing = list_program(kept->data);
  else listed.listing = list_zx_program(kept->data, foreign_header_program_length(kept->header));
  return listed;
}

std::string program_listing_stop_text(const ProgramListing& listing) {
  const ListingStop& stop = *listing.stop;
  std::string where = stop.line ? "line " + std::to_string(*stop.line) : std::string("after the last line");
  return "the program is damaged at " + where + " (byte " + std::to_string(stop.offset) +
         " of its data): " + stop.message + "; " + std::to_string(listing.lines) +
         (listing.lines == 1 ? " line" : " lines") + " listed";
}
