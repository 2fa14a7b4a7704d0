// The words for a damaged file, which every command reading files gives, for cp, the one
// command of the shell that still takes them from here (they are commands/finding_text.h's):
// this header goes when cp is over the commands' library.
#pragma once

#include "commands/finding_text.h"  // damaged_file_text, salvaged_file_text
