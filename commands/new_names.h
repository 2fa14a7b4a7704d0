// Names given to files by put and mv: checked before the image is touched.
#pragma once

#include <string>

#include "fs/names.h"
#include "host/result.h"

// A name to be given to a file, as bytes: at most 10, neither none nor with wildcards, which
// could never name it alone again. `shown_as` is how the user gave it.
Result<DosName> new_file_name(const std::string& bytes, const std::string& shown_as);

// A NAME argument for a new name: \xHH escapes read.
Result<DosName> new_file_name(const std::string& argument);
