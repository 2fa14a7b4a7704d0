// Host folders on POSIX systems: each name opened relative to its folder, never through a link.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_folder_platform.h"

namespace {

// Lists, opens and removes what a folder holds through directory descriptors, so that an entry is
// looked up in the folder already open and not by a path walked again. Listing and opening start
// from the descriptor in a HeldFolder, or from the working directory when it holds none; removal
// opens the top folder itself and recurses down from there. Failures are returned as false or
// nullptr, with the cause in errno, which is why errno is carried over the clean-up calls.
int at_folder(std::intptr_t folder) {
  return folder == kNoFolder ? AT_FDCWD : static_cast<int>(folder);
}

// Gives kLink only for a stat that did not follow the name, as the fstatat calls here ask with
// AT_SYMLINK_NOFOLLOW.
HostEntryKind kind_of(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return HostEntryKind::kLink;
  if (S_ISDIR(info.st_mode)) return HostEntryKind::kFolder;
  if (S_ISREG(info.st_mode)) return HostEntryKind::kRegular;
  return HostEntryKind::kOther;
}

bool is_dot_or_dots(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Removes everything in the folder held open as `folder` (which this closes), no link followed.
bool remove_inside(int folder) {
  // On success the listing owns the descriptor and closedir closes it; only on failure is it still
  // to be closed here.
  DIR* listing = fdopendir(folder);
  if (listing == nullptr) {
    close(folder);
    return false;
  }
  bool removed = true;
  while (const dirent* item = readdir(listing)) {
    if (is_dot_or_dots(item->d_name)) continue;
    struct stat info;
    if (fstatat(dirfd(listing), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // One entry that fails does not stop the rest: as much as possible is removed, and the
      // result still says false.
      removed = false;
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      // The entry may have been replaced since fstatat looked at it; with O_NOFOLLOW and
      // O_DIRECTORY the open then fails instead of entering a link.
      int inner = openat(dirfd(listing), item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0 || !remove_inside(inner)) removed = false;
      if (unlinkat(dirfd(listing), item->d_name, AT_REMOVEDIR) != 0) removed = false;
    } else if (unlinkat(dirfd(listing), item->d_name, 0) != 0) {
      removed = false;
    }
  }
  int error = errno;
  closedir(listing);
  errno = error;
  return removed;
}

}  // namespace

bool list_held_folder(const HeldFolder& folder, std::vector<HostFolderEntry>& entries) {
  // The listing takes a descriptor of its own: the held one stays the walk's to let go of
  // (walk_folders always holds one here).
  int own = dup(at_folder(folder.handle));
  if (own < 0) return false;
  // A duplicated descriptor shares its read position with the held one, so a second listing of the
  // same held folder would start where this one ended. list_folder_below lists once for each walk.
  DIR* listing = fdopendir(own);
  if (listing == nullptr) {
    close(own);
    return false;
  }
  errno = 0;
  while (const dirent* item = readdir(listing)) {
    if (is_dot_or_dots(item->d_name)) continue;
    struct stat info;
    // An entry that cannot be looked at, such as one removed meanwhile, is listed as kOther and
    // does not fail the listing.
    HostEntryKind kind = fstatat(dirfd(listing), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                             ? kind_of(info)
                             : HostEntryKind::kOther;
    entries.push_back({item->d_name, kind});
    // readdir returns null both at the end and on an error, and only errno tells them apart, so
    // what fstatat may have set is cleared before the next call.
    errno = 0;
  }
  int error = errno;
  closedir(listing);
  errno = error;
  return error == 0;
}

std::FILE* open_regular_in(const HeldFolder& folder, const std::string& name, HostEntryKind& kind) {
  int at = at_folder(folder.handle);
  // O_NONBLOCK lets the open of a FIFO with no writer return at once, and O_NOFOLLOW makes the
  // open of a link fail.
  int fd = openat(at, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    struct stat info;
    bool there = fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    kind = there ? kind_of(info) : HostEntryKind::kMissing;
    // The caller takes kMissing as the sign to report errno, so a file without read permission
    // ends as kCannotOpen and not as kNotRegular.
    if (kind == HostEntryKind::kRegular) kind = HostEntryKind::kMissing;  // there, but unreadable
    errno = error;
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    kind = S_ISDIR(info.st_mode) ? HostEntryKind::kFolder : HostEntryKind::kOther;
    close(fd);
    return nullptr;
  }
  // O_NONBLOCK was wanted for the open alone and is taken off before the file is handed out for
  // reading.
  int flags = fcntl(fd, F_GETFL);
  std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb")
                                                                                : nullptr;
  if (file == nullptr) close(fd);
  kind = HostEntryKind::kRegular;
  return file;
}

HostEntryKind followed_kind(const std::string& path) {
  struct stat info;
  // stat follows links, so kind_of cannot answer kLink here. Any failure counts as missing, a
  // folder on the way that may not be searched included.
  if (stat(path.c_str(), &info) != 0) return HostEntryKind::kMissing;
  return kind_of(info);
}

bool remove_tree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  // lstat does not follow the last name, so a link to a folder comes here and is unlinked itself.
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool inside = folder >= 0 && remove_inside(folder);
  return rmdir(path.c_str()) == 0 && inside;
}

char preferred_separator() { return '/'; }
