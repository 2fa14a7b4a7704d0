// Changing an image in place on POSIX systems: pread, pwrite and fsync, and the folder synced
// after a journal is made or removed, so that its name is as durable as its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include "host/image_journal_platform.h"

namespace {

// Does positioned reads and writes on plain descriptors, so no transfer depends on or moves a file
// position. Transfers loop until the whole span is done, or fail with errno set. A journal is
// created exclusively, written, synced and closed, and then its folder is synced; a failure on the
// way unlinks it. Both its bytes and its name must be durable before the image is touched, since
// the old contents are restored from it.
bool fits_offset(std::uint64_t offset, std::size_t size) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // The limit is tested first so that the subtraction cannot wrap, as adding offset and size
  // could.
  return offset <= kMost && kMost - offset >= size;
}

// "a/b.hdf" gives "a", "/b.hdf" gives "/", and a bare "b.hdf" gives ".".
std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sync_folder_of(const std::string& path) {
  int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool synced = fsync(folder) == 0;
  // close may overwrite errno, so the error from fsync is kept across it.
  int error = errno;
  close(folder);
  errno = error;
  return synced;
}

bool write_all(int fd, std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (!fits_offset(offset, data.size())) {
    errno = EFBIG;
    return false;
  }
  const std::uint8_t* at = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t put = pwrite(fd, at, left, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A return of 0 sets no errno, and trying again could loop forever.
      if (put == 0) errno = EIO;
      return false;
    }
    at += put;
    left -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

}  // namespace

UpdateHandle open_for_update(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a device or the like, which the fstat below then
  // turns away.
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoUpdateHandle;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return kNoUpdateHandle;
  }
  return fd;
}

void close_update(UpdateHandle handle) { close(static_cast<int>(handle)); }

bool update_length(UpdateHandle handle, std::uint64_t& length) {
  struct stat info;
  if (fstat(static_cast<int>(handle), &info) != 0) return false;
  length = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool read_for_update(UpdateHandle handle, std::uint64_t offset, std::span<std::uint8_t> data) {
  if (!fits_offset(offset, data.size())) {
    errno = EFBIG;
    return false;
  }
  std::uint8_t* at = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t got = pread(static_cast<int>(handle), at, left, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero means the file ended early: 10 bytes asked for 5 before the end read 5, then 0, and
      // fail.
      if (got == 0) errno = EIO;
      return false;
    }
    at += got;
    left -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool write_in_place(UpdateHandle handle, std::uint64_t offset, std::span<const std::uint8_t> data) {
  return write_all(static_cast<int>(handle), offset, data);
}

bool sync_update(UpdateHandle handle) { return fsync(static_cast<int>(handle)) == 0; }

std::string linked_file_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string file = resolved;
  std::free(resolved);
  return file;
}

JournalFileKind journal_file_kind(const std::string& path) {
  struct stat info;
  // lstat looks at a link itself, so even a dangling one is kOther; an error other than ENOENT
  // does not pass for a missing journal.
  if (lstat(path.c_str(), &info) != 0)
    return errno == ENOENT ? JournalFileKind::kMissing : JournalFileKind::kOther;
  return S_ISREG(info.st_mode) ? JournalFileKind::kRegular : JournalFileKind::kOther;
}

bool create_synced_file(const std::string& path, std::span<const std::uint8_t> data,
                        UpdateHandle image) {
  // The journal holds the image's bytes: it is no more readable than the image.
  struct stat info;
  // An image of mode 0755 gives 0644, which the umask may narrow further.
  mode_t mode = fstat(static_cast<int>(image), &info) == 0 ? (info.st_mode & 0666) : 0600;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool made = write_all(fd, 0, data) && fsync(fd) == 0;
  int error = errno;
  made = close(fd) == 0 && made;
  if (made && sync_folder_of(path)) return true;
  // made is still true here only if the folder sync failed, so errno is from that.
  if (made) error = errno;
  unlink(path.c_str());
  errno = error;
  return false;
}

bool remove_synced_file(const std::string& path) {
  // A file already gone counts as removed, but the folder is still synced to make its absence
  // durable.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  return sync_folder_of(path);
}

bool set_output_length(std::FILE* file, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EFBIG;
    return false;
  }
  // Buffered bytes go out first, because ftruncate acts on the descriptor beneath the stream.
  return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

bool write_output_at(std::FILE* file, std::uint64_t offset, std::span<const std::uint8_t> data) {
  return std::fflush(file) == 0 && write_all(fileno(file), offset, data);
}
