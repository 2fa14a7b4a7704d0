// A BASIC program of every kind of line a real one has, and a disk that holds it, for the tests
// of list and put --basic.
#pragma once

#include "tests/support/fixture_image.h"

// A program with every kind of line a real one has: keywords, literals, strings with controls,
// REM with token bytes, labels, a procedure call as the computer leaves it after a run (its
// address resolved), long and short IF and ELSE.
Bytes sample_program();

// The sample program stored three times, plain (PLAIN), protected (GUARDED) and hidden
// (HIDDEN), on a SAMDOS disk, and a CODE file (CODEFILE) after them.
FixtureImage sample_image();
