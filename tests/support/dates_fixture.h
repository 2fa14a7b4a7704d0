// Files dated in each form a date of saving takes, and their date bytes read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/fixture_image.h"

// Bytes 245 to 249 of an entry.
using DateBytes = std::array<std::uint8_t, 5>;

// Files dated in each form: MasterDos (as the test disks made in October 2025 read), BDOS's
// plain form (year - 1900), its packed form with seconds, and two dates out of range. In slots
// 0 to 4: MASTERDOS, BDOS and PACKED (4 October 2025 00:48, the last at 00:48:30), FEB31 and
// HOUR24.
FixtureImage dated_image();

// The date bytes of a slot of an image's directory.
DateBytes date_bytes(const Bytes& image, int slot);

// The date bytes of the first in-use slot named `name` (space-padded) in an image's directory.
DateBytes date_bytes_of(const Bytes& image, const std::string& name);
