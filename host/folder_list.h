// The entries of a host folder, for walking a collection of images below it.
#pragma once

#include <string>
#include <vector>

#include "host/result.h"

struct FolderEntry {
  enum class Kind { kFile, kFolder, kOther };  // kOther: a link, a device, a pipe
  std::string name;  // as the other host functions take names (UTF-8 on Windows)
  Kind kind = Kind::kOther;
};

// The entries of the folder at path, without "." and "..", sorted by their names' bytes. A
// symbolic link is kOther whatever it names, so that a walk over the entries never follows one
// out of the folder or round a loop. kCannotOpen, with the system's error, when the folder
// cannot be read.
Result<std::vector<FolderEntry>> folder_entries(const std::string& path);

// Whether path names a folder, its links followed (a folder the user named through a link is
// walked; the links met inside it are not).
bool is_host_folder(const std::string& path);
