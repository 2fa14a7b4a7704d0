// The lines of check, repair and undelete: the library's messages as text, each line headed by
// the image and the file it is about.
#pragma once

#include <optional>
#include <string>

#include "fs/names.h"
#include "fs/check.h"
#include "fs/subdirectories.h"

// A message of the library with the names in it shown as in every output.
std::string message_text(const Message& message);

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name);

// The file a finding is about as ls names it, with the directories that hold it
// (subdir/code); none for the disk as a whole. `tree` is the disk's, read once.
std::optional<std::string> finding_path(DiskImage& disk, const DirectoryTree& tree,
                                        const Finding& finding);

// "IMAGE: PATH: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<std::string>& path);
