// The words of list about a BASIC program it lists, which the page shows too.
#pragma once

#include <string>

#include "content/basic_listing.h"

// Where a damaged program stopped the listing, for the message: the line (or after the last),
// the byte of its data, what is wrong and how many lines were listed.
std::string listing_stop_text(const ProgramListing& listing);
