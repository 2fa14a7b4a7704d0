// A disk with an entry of each kind that a listing shows differently, for the tests of ls and
// info.
#pragma once

#include "tests/support/fixture_image.h"

// A MasterDos disk labelled "WORK\x01" with one entry of each kind that ls shows differently:
// CODE with an execute address and a date (LOADER), a hidden and protected BASIC program with
// an autorun line (AUTO), the two arrays, a SCREEN$ with a month out of range, a directory, an
// unknown type, an erased entry (OLD, slot 7), the longest length an entry can state (BIG) and
// a name of control bytes; 9 files in use.
FixtureImage entry_kinds_image();
