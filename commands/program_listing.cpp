// BASIC programs listed as list lists them, and its words about them.
#include "commands/program_listing.h"

#include "content/zx_basic_listing.h"
#include "fs/entry_fields.h"
#include "fs/basic_file.h"
#include "fs/file_content.h"
#include "fs/layout.h"

// Reads a BASIC file's content through its directory entry, lists it with the lister for its type,
// and words what a listing left out. Content that is not whole gives only `damage`, so a caller
// checks `listing` before using it.
BasicFileListing list_basic_file(const DiskImage& disk, const FileInfo& file) {
  BasicFileListing listed;
  EntryView entry = directory_slot(disk, file.index);
  FileContent content = read_file_content(disk, entry);
  if (!content.whole()) {
    listed.damage = content_fault_text(content);
    return listed;
  }
  if (file.type != kForeignBasic) {
    listed.listing = list_program(content.data);
    // Set for this type alone; the other computer's programs leave after_end at 0.
    listed.after_end = bytes_after_program_end(*listed.listing, basic_parts(entry).program_end,
                                               content.data.size());
    return listed;
  }
  // The other computer's program length is in its own header, the first sector's first bytes.
  HeaderBytes header = header_bytes(
      sector_bytes(disk, entry_first_track(entry), entry_first_sector_number(entry)));
  listed.listing = list_zx_program(content.data, foreign_header_program_length(header));
  return listed;
}

std::string program_listing_stop_text(const ProgramListing& listing) {
  const ListingStop& stop = *listing.stop;
  std::string where = stop.line ? "line " + std::to_string(*stop.line) : std::string("after the last line");
  return "the program is damaged at " + where + " (byte " + std::to_string(stop.offset) +
         " of its data): " + stop.message + "; " + std::to_string(listing.lines) +
         (listing.lines == 1 ? " line" : " lines") + " listed";
}

std::string unlisted_bytes_text(std::size_t count) {
  return std::to_string(count) + " bytes after the end of the program are not listed";
}
