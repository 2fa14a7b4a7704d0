// The menu's prompts for host files and names inside the image.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "fs/names.h"
#include "host/host_file.h"

// Reads a DosName from the rest of a line (leading line ends skipped, spaces kept). A longer
// line gives its first 10 characters, and the line end is always consumed. Input that ends
// before the first character gives none; input that ends later gives the characters so far.
std::optional<DosName> read_dos_name(Console& con);

// Asks "Open file name:" and opens that file for reading; silent when it cannot be opened.
std::optional<InputFile> open_for_reading(Console& con);

// The prompt for the name of a host file to be written.
inline constexpr const char* kSaveFilePrompt = "Save file as:";

// Asks "Save file as:" and prepares that file for writing; silent when it cannot be written
// (the host's reason in the Failure; none when no name was given).
Result<OutputFile> open_for_writing(Console& con);
