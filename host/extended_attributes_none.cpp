// Extended attributes where this program keeps none: a POSIX system other than Linux, whose
// calls for them differ. A replacement there keeps the old file's owner, group and mode only.
#include "host/extended_attributes.h"

std::vector<ExtendedAttribute> read_extended_attributes(int, const std::string&) { return {}; }

void write_extended_attributes(int, const std::vector<ExtendedAttribute>&) {}

unsigned mode_without_acl_mask(unsigned mode, const std::vector<ExtendedAttribute>&) { return mode; }
