// The lines of check, repair and undelete: the library's messages as text, each line headed by
// the image and the file it is about.
#pragma once

#include <optional>
#include <string>

#include "fs/names.h"
#include "fs/check.h"

// A message of the library with the names in it shown as in every output.
std::string message_text(const Message& message);

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name);
