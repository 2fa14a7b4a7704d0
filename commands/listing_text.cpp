// The words of list about a BASIC program it lists.
#include "commands/listing_text.h"

std::string listing_stop_text(const ProgramListing& listing) {
  const ListingStop& stop = *listing.stop;
  std::string where = stop.line ? "line " + std::to_string(*stop.line) : std::string("after the last line");
  return "the program is damaged at " + where + " (byte " + std::to_string(stop.offset) +
         " of its data): " + stop.message + "; " + std::to_string(listing.lines) +
         (listing.lines == 1 ? " line" : " lines") + " listed";
}
