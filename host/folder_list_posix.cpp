// The entries of a host folder on POSIX systems: readdir, and fstatat without following links.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "host/folder_list.h"
#include "host/host_file.h"

// Lists one folder in a single pass, asking for each entry's own kind relative to the open folder,
// then sorts, since readdir promises no order. The separate folder test follows links, so a walk
// can start at one.
Result<std::vector<FolderEntry>> folder_entries(const std::string& path) {
  errno = 0;
  DIR* folder = opendir(path.empty() ? "." : path.c_str());
  if (folder == nullptr) return host_failure(HostReason::kCannotOpen);
  std::vector<FolderEntry> entries;
  // This descriptor belongs to the DIR and ends with closedir, so it is not closed separately.
  int descriptor = dirfd(folder);
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    // Stays kOther when fstatat fails, as when the entry was removed after readdir returned it.
    FolderEntry::Kind kind = FolderEntry::Kind::kOther;
    if (fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISREG(status.st_mode)) kind = FolderEntry::Kind::kFile;
      else if (S_ISDIR(status.st_mode)) kind = FolderEntry::Kind::kFolder;
    }
    entries.push_back({std::move(name), kind});
  }
  closedir(folder);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool is_host_folder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
