// Host folders as pack and unpack use them: what is at a path, the entries of a folder and the
// regular files below it, found without following a symbolic link, and a whole tree removed.
//
// As with writes below a folder (host_file.h), the folder the user named is taken as named, its
// links followed; every part below it is opened without following a link, so that nothing is
// read through a link planted inside the folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"

// What is at a place, as the host says without following a link there.
enum class HostEntryKind {
  kMissing,
  kRegular,
  kFolder,
  kLink,   // a symbolic link (on Windows, any reparse point: a link or a junction)
  kOther,  // a FIFO, a device, a socket
};

struct HostFolderEntry {
  std::string name;
  HostEntryKind kind = HostEntryKind::kOther;
};

// What is at path, its links followed (a link that leads nowhere is kMissing): never kLink.
HostEntryKind host_path_kind(const std::string& path);

// The entries of the folder that parts name below base, "." and ".." left out, in the order the
// host lists them. kLinkOnPath (the message the link's path, path_below) when a part is a link;
// kCannotOpen, with the system's error, when the folder cannot be opened or read.
Result<std::vector<HostFolderEntry>> list_folder_below(const std::string& base,
                                                       std::span<const std::string> parts);

// The whole of the regular file that parts name below base, of at most `most` bytes, opened
// without blocking: kLinkOnPath as list_folder_below (the file itself a link too), kCannotOpen
// (ENOENT in the system error for a missing file or folder on the way), kNotRegular (a folder,
// a FIFO, a device, refused at once; the message "not a regular file"), kTooLarge (its length
// as the message, checked before a byte is read) or kCannotRead.
Result<std::vector<std::uint8_t>> read_file_below(const std::string& base,
                                                  std::span<const std::string> parts,
                                                  std::uint64_t most);

// Removes the folder at path and everything in it. A link inside is removed itself, never what
// it leads to. kCannotWrite, with the system's error, when something cannot be removed (what
// could be is gone).
Status remove_host_tree(const std::string& path);

// A name in a folder as the host joins them: folder, the host's separator (unless the folder
// is empty or ends with one), then the name as it is.
std::string host_joined_path(const std::string& folder, const std::string& name);
