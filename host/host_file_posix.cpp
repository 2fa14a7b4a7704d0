// Host file operations on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "host/extended_attributes.h"
#include "host/hex_digits.h"
#include "host/host_file.h"
#include "host/host_file_platform.h"
#include "host/image_lock.h"

namespace {

constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit on symbolic links in a path

// The temporary file is named after the target: "." NAME "." kTemporaryMarker and the six
// letters and digits mkstemp puts in place of kTemporaryRandom. A name longer than kMaxTemporaryStem is cut short,
// so that a target whose name is as long as a folder allows still gets a temporary file beside
// it, and ends in a hash of the whole name, so that two long names that begin alike do not
// share temporary names.
constexpr std::size_t kMaxTemporaryStem = 64;
constexpr char kTemporaryRandom[] = "XXXXXX";
constexpr std::size_t kTemporaryRandomSize = sizeof kTemporaryRandom - 1;
constexpr std::size_t kStemHashSize = 9;  // "~" and 8 hex digits

std::string temporary_stem(const std::string& name) {
  if (name.size() <= kMaxTemporaryStem) return name;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char byte : name) hash = (hash ^ byte) * 16777619u;
  std::string stem = name.substr(0, kMaxTemporaryStem - kStemHashSize) + "~";
  for (int shift = 28; shift >= 0; shift -= 4) stem.push_back(kLowerHexDigits[(hash >> shift) & 15]);
  return stem;
}

// Whether `name` is one that mkstemp makes of "." stem "." kTemporaryMarker kTemporaryRandom.
bool is_temporary_name(const std::string& name, const std::string& stem) {
  constexpr std::size_t kMarkerSize = sizeof kTemporaryMarker - 1;
  std::size_t random = stem.size() + 2 + kMarkerSize;
  auto letter_or_digit = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  return name.size() == random + kTemporaryRandomSize && name[0] == '.' &&
         name.compare(1, stem.size(), stem) == 0 && name[stem.size() + 1] == '.' &&
         name.compare(stem.size() + 2, kMarkerSize, kTemporaryMarker) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(random), name.end(),
                     letter_or_digit);
}

std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links at the end of path, so that the file they name is written and
// the links stay. Returns false for a loop or an unreadable link.
bool follow_links(std::string& path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    ssize_t got = readlink(path.c_str(), link.data(), link.size());
    if (got <= 0) return false;
    link.resize(static_cast<std::size_t>(got));
    path = (link[0] == '/' || path.find('/') == std::string::npos)
               ? link
               : folder_of(path) + "/" + link;
  }
  return false;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the replacement fd what the file it replaces has beside its data, as far as the system
// lets this user: its owner and group (root always; others their own groups), so that a change
// made by another user leaves the image its owner's; its permission bits, set after the owner,
// whose change clears set-id bits; then its extended attributes, its ACL among them, which
// bring back the mode's group bits of an ACL's mask. False when the mode cannot be set.
bool take_on_file(int fd, const struct stat& old, const std::vector<ExtendedAttribute>& attributes) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) (void)!fchown(fd, old.st_uid, old.st_gid);
  if (fchmod(fd, static_cast<mode_t>(mode_without_acl_mask(old.st_mode & 07777, attributes))) != 0)
    return false;
  write_extended_attributes(fd, attributes);
  return true;
}

}  // namespace

WriteTarget examine_write_target(const std::string& path, bool follow) {
  WriteTarget target;
  target.path = path;
  struct stat info;
  if (!follow && !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    target.kind = TargetKind::kMissing;
    return target;
  }
  if (path.empty() || !follow_links(target.path)) return target;
  if (stat(target.path.c_str(), &info) != 0) {
    if (errno == ENOENT) target.kind = TargetKind::kMissing;
    return target;
  }
  if (S_ISDIR(info.st_mode)) return target;
  if (!S_ISREG(info.st_mode)) {
    target.kind = TargetKind::kSpecial;
    return target;
  }
  // Open without truncating, only to learn whether a plain open for writing would work.
  int fd = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return target;
  close(fd);
  target.kind = TargetKind::kRegular;
  return target;
}

std::FILE* create_temporary_beside(const std::string& target, bool target_exists,
                                   std::string& temporary_path) {
  struct stat info;
  std::vector<ExtendedAttribute> attributes;
  if (target_exists) {
    if (stat(target.c_str(), &info) != 0) return nullptr;
    attributes = read_extended_attributes(-1, target);
  }
  std::string pattern =
      folder_of(target) + "/." + temporary_stem(host_base_name(target)) + "." + kTemporaryMarker +
      kTemporaryRandom;
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  temporary_path = pattern;
  bool given = target_exists ? take_on_file(fd, info, attributes) : fchmod(fd, new_file_mode()) == 0;
  std::FILE* file = given ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    close(fd);
    unlink(temporary_path.c_str());
    temporary_path.clear();
  }
  return file;
}

namespace {

int at_folder(std::intptr_t folder) {
  return folder == kNoFolder ? AT_FDCWD : static_cast<int>(folder);
}

// A folder below `parent`, opened without following a link: -1, with errno, when it cannot be.
int open_folder_at(int parent, const std::string& name) {
  return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool is_link_at(int parent, const std::string& name) {
  struct stat info;
  return fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Six letters and digits for a temporary file's name, different at each call.
std::string random_letters() {
  static std::uint64_t state = 0;
  if (state == 0)
    state = (static_cast<std::uint64_t>(getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(&state) ^
            static_cast<std::uint64_t>(time(nullptr)) ^ 0x9E3779B97F4A7C15u;
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string letters;
  for (std::size_t i = 0; i < kTemporaryRandomSize; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    letters.push_back(kLetters[state % (sizeof kLetters - 1)]);
  }
  return letters;
}

constexpr int kMaxTemporaryAttempts = 100;

}  // namespace

WalkOutcome walk_folders(const std::string& base, std::span<const std::string> parts, bool make,
                         HeldFolder& held, std::size_t& stopped) {
  int folder = open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return WalkOutcome::kFailed;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    int next = open_folder_at(folder, part);
    if (next < 0 && errno == ENOENT && make) {
      if (mkdirat(folder, part.c_str(), 0777) == 0 || errno == EEXIST)
        next = open_folder_at(folder, part);
    }
    if (next < 0) {
      int error = errno;
      bool link = is_link_at(folder, part);
      close(folder);
      stopped = i;
      errno = error;
      return link ? WalkOutcome::kLink : WalkOutcome::kFailed;
    }
    close(folder);
    folder = next;
  }
  held.handle = folder;
  held.prefix.clear();
  return WalkOutcome::kOpened;
}

void release_folder(std::intptr_t folder) {
  if (folder != kNoFolder) close(static_cast<int>(folder));
}

WriteTarget examine_target_in(std::intptr_t folder, const std::string& name) {
  WriteTarget target;
  target.path = name;
  int at = at_folder(folder);
  struct stat info;
  if (fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) target.kind = TargetKind::kMissing;
    return target;
  }
  if (S_ISLNK(info.st_mode)) {
    target.kind = TargetKind::kMissing;
    return target;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return target;
  }
  if (!S_ISREG(info.st_mode)) {
    target.kind = TargetKind::kSpecial;
    return target;
  }
  int fd = openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return target;
  close(fd);
  target.kind = TargetKind::kRegular;
  return target;
}

namespace {

// The attributes of the file at name in the folder, no link followed: read through the file
// opened, since there is no call that reads them relative to a folder. None when it cannot be
// opened for reading.
std::vector<ExtendedAttribute> extended_attributes_at(int folder, const std::string& name) {
  int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<ExtendedAttribute> attributes = read_extended_attributes(fd, name);
  close(fd);
  return attributes;
}

}  // namespace

std::FILE* create_temporary_in(std::intptr_t folder, const std::string& target, bool target_exists,
                               std::string& temporary_name) {
  int at = at_folder(folder);
  struct stat info;
  std::vector<ExtendedAttribute> attributes;
  if (target_exists) {
    if (fstatat(at, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
    attributes = extended_attributes_at(at, target);
  }
  std::string stem = "." + temporary_stem(host_base_name(target)) + "." + kTemporaryMarker;
  std::string prefix = target.substr(0, target.size() - host_base_name(target).size());
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    std::string name = prefix + stem + random_letters();
    int fd = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    bool given =
        target_exists ? take_on_file(fd, info, attributes) : fchmod(fd, new_file_mode()) == 0;
    std::FILE* file = given ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
      close(fd);
      unlinkat(at, name.c_str(), 0);
      return nullptr;
    }
    temporary_name = name;
    return file;
  }
  return nullptr;
}

bool replace_file_in(std::intptr_t folder, const std::string& from, const std::string& to) {
  int at = at_folder(folder);
  return renameat(at, from.c_str(), at, to.c_str()) == 0;
}

void remove_file_in(std::intptr_t folder, const std::string& name) {
  unlinkat(at_folder(folder), name.c_str(), 0);
}

bool exists_in(std::intptr_t folder, const std::string& name) {
  struct stat info;
  return fstatat(at_folder(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool sync_file(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool replace_file(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& path) { unlink(path.c_str()); }

bool is_folder_separator(char c) { return c == '/'; }

bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_folder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_folder(path));
}

// O_NONBLOCK keeps a FIFO's open from waiting for its writer; on a regular file, the only kind
// kept, it changes nothing, so it is left set. No stream is made: fdopen would ask the
// descriptor's flags again.
std::intptr_t open_range_file(const std::string& path, bool& not_regular, std::uint64_t& length) {
  not_regular = false;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    not_regular = errno == ENXIO;  // a socket's own refusal
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    not_regular = true;
    close(fd);
    return -1;
  }
  length = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

namespace {

// A descriptor opened without blocking, made to block again for its reads, as a stream.
std::FILE* blocking_stream(int fd) {
  int flags = fcntl(fd, F_GETFL);
  std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb")
                                                                                : nullptr;
  if (file == nullptr) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

std::FILE* open_regular_for_reading(const std::string& path, bool& not_regular) {
  std::uint64_t length = 0;
  std::intptr_t fd = open_range_file(path, not_regular, length);
  return fd == -1 ? nullptr : blocking_stream(static_cast<int>(fd));
}

// O_NONBLOCK only for the open: it is what keeps a FIFO without a writer from holding it up.
std::FILE* open_without_waiting(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? nullptr : blocking_stream(fd);
}

void close_range_file(std::intptr_t file) { close(static_cast<int>(file)); }

std::FILE* open_binary(const std::string& path, bool for_writing) {
  return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
}

bool regular_file_length(std::FILE* file, std::uint64_t& length) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  length = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool host_path_exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool same_host_file(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::uint64_t other_hard_links(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 1) return 0;
  return static_cast<std::uint64_t>(info.st_nlink) - 1;
}

// POSIX streams are never translated.
Status set_binary_stream(std::FILE*) { return {}; }

// File names are bytes here, whoever typed them.
std::string host_path_from_typed_name(const std::string& name) { return name; }

// pread: one system call for each range, and no copy through the stream's buffer.
bool read_at(std::intptr_t file, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  int fd = static_cast<int>(file);
  while (size > 0) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// readv, up to IOV_MAX pieces a call, from the descriptor: the stream has buffered nothing. A
// stream with no descriptor (one over memory) is read through the stream.
bool read_pieces(std::FILE* file, std::span<const std::span<std::uint8_t>> pieces) {
  int fd = fileno(file);
  if (fd < 0) {
    for (std::span<std::uint8_t> piece : pieces)
      if (!piece.empty() && std::fread(piece.data(), 1, piece.size(), file) != piece.size()) return false;
    return true;
  }
  std::vector<iovec> vector(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) vector[i] = {pieces[i].data(), pieces[i].size()};
  std::size_t next = 0;
  while (next < vector.size()) {
    if (vector[next].iov_len == 0) {
      ++next;
      continue;
    }
    int count = static_cast<int>(std::min<std::size_t>(vector.size() - next, IOV_MAX));
    ssize_t got = readv(fd, &vector[next], count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    // Past the pieces filled whole, then into the one filled in part.
    auto left = static_cast<std::size_t>(got);
    while (next < vector.size() && left >= vector[next].iov_len) left -= vector[next++].iov_len;
    if (left > 0) {
      vector[next].iov_base = static_cast<std::uint8_t*>(vector[next].iov_base) + left;
      vector[next].iov_len -= left;
    }
  }
  return true;
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool enable_colour_sequences(std::FILE*) { return true; }

// The image lock: flock on the image itself, checked against the file at the path afterwards.

namespace {

// A waiter retries only when another command has replaced the image during its wait, which
// a bounded number of commands can do only a bounded number of times.
constexpr int kMostLockAttempts = 10000;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Waits for the lock, through signals that interrupt the wait.
bool flock_exclusive(int fd) {
  int result;
  while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

}  // namespace

ImageLock::~ImageLock() {
  if (handle_ != kNone) close(static_cast<int>(handle_));
}

LockOutcome take_image_file_lock(const std::string& path, ImageLock& lock) {
  for (int attempt = 0; attempt < kMostLockAttempts; ++attempt) {
    // Not blocking, so that a FIFO at the path does not hold the command up here.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return LockOutcome::kCannotOpen;
    struct stat locked;
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      close(fd);
      return LockOutcome::kNotNeeded;
    }
    if (!flock_exclusive(fd)) {
      int error = errno;
      close(fd);
      errno = error;
      return LockOutcome::kCannotLock;
    }
    struct stat now;
    if (stat(path.c_str(), &now) == 0 && same_file(locked, now)) {
      lock.handle_ = fd;
      return LockOutcome::kLocked;
    }
    close(fd);  // replaced while this command waited: the new file is locked next
  }
  errno = EAGAIN;
  return LockOutcome::kCannotLock;
}

// The temporary files lie beside the file the image's symbolic links lead to, which is the
// one locked and replaced.
int remove_stale_temporary_files(const std::string& path, const ImageLock& lock) {
  std::string target = path;
  if (!lock.held() || !follow_links(target)) return 0;
  std::string stem = temporary_stem(host_base_name(target));
  DIR* folder = opendir(folder_of(target).c_str());
  if (folder == nullptr) return 0;
  int removed = 0;
  uid_t user = geteuid();
  while (const dirent* item = readdir(folder)) {
    if (!is_temporary_name(item->d_name, stem)) continue;
    struct stat info;
    if (fstatat(dirfd(folder), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == user && unlinkat(dirfd(folder), item->d_name, 0) == 0)
      ++removed;
  }
  closedir(folder);
  return removed;
}

std::string host_base_name(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
