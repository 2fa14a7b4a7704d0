// Host file operations on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "image/host_file.h"
#include "image/host_file_platform.h"

namespace {

constexpr int kMaxTemporaryAttempts = 100;

// The name as the C runtime's own narrow file calls read it: in the ANSI code page.
// Empty when it cannot be converted.
std::wstring wide(const std::string& path) {
  int length = static_cast<int>(path.size());
  int size = MultiByteToWideChar(CP_ACP, 0, path.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), length, converted.data(), size);
  return converted;
}

}  // namespace

// A folder, a read-only file and a path through a missing folder all fail to open for writing;
// only a file that is missing from an existing folder fails as not found.
WriteTarget examine_write_target(const std::string& path) {
  WriteTarget target;
  target.path = path;
  std::wstring name = wide(path);
  if (name.empty()) return target;
  // Open without truncating, only to learn whether a plain open for writing would work.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) target.kind = TargetKind::kMissing;
    return target;
  }
  DWORD type = GetFileType(handle);
  CloseHandle(handle);
  target.kind = type == FILE_TYPE_DISK ? TargetKind::kRegular : TargetKind::kSpecial;
  return target;
}

// The temporary file's name is the target's with a suffix, so it lies in the same folder
// whatever form the path has (drive letter, either slash). A file has no permission bits
// here beyond read-only, and a read-only target is refused before this, so the temporary
// keeps the attributes of a new file.
std::FILE* create_temporary_beside(const std::string& target, bool,
                                   std::string& temporary_path) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    std::string name = target + "." + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++) + ".tmp";
    int fd = _wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
      _close(fd);
      _wremove(wide(name).c_str());
      return nullptr;
    }
    temporary_path = name;
    return file;
  }
  return nullptr;
}

bool sync_file(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// rename does not replace an existing file here.
bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_file(const std::string& path) { _wremove(wide(path).c_str()); }

std::FILE* open_binary(const std::string& path, bool for_writing) {
  std::wstring name = wide(path);
  if (name.empty()) return nullptr;
  return _wfopen(name.c_str(), for_writing ? L"wb" : L"rb");
}

bool regular_file_length(std::FILE* file, std::uint64_t& length) {
  struct _stati64 info;
  if (_fstati64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
  length = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool host_path_exists(const std::string& path) {
  std::wstring name = wide(path);
  return !name.empty() && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool set_binary_stream(std::FILE* file) { return _setmode(_fileno(file), _O_BINARY) != -1; }

// The image lock: LockFileEx on the image itself, checked against the file at the path
// afterwards.
#include "image/image_lock.h"

namespace {

constexpr int kMostLockAttempts = 10000;

// Windows byte-range locks are mandatory, so the locked byte lies far beyond the end of any
// image: reading and writing the image itself are never held back by it.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Every sharing mode, so that others may read the image and the safe replace may rename a
// new file over it while the lock is held.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void set_errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      break;
    default:
      errno = EIO;
  }
}

bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the file now at the path is the one behind `locked`.
bool still_at_path(const std::wstring& name, const BY_HANDLE_FILE_INFORMATION& locked) {
  HANDLE now = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (now == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool same = file_identity(now, info) && same_file(info, locked);
  CloseHandle(now);
  return same;
}

}  // namespace

ImageLock::~ImageLock() {
  if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

LockOutcome lock_image_file(const std::string& path, ImageLock& lock) {
  std::wstring name = wide(path);
  if (name.empty()) {
    errno = ENOENT;
    return LockOutcome::kCannotOpen;
  }
  for (int attempt = 0; attempt < kMostLockAttempts; ++attempt) {
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      set_errno_from_last_error();
      return LockOutcome::kCannotOpen;
    }
    BY_HANDLE_FILE_INFORMATION locked;
    if (GetFileType(handle) != FILE_TYPE_DISK || !file_identity(handle, locked)) {
      CloseHandle(handle);
      return LockOutcome::kNotNeeded;
    }
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) {
      set_errno_from_last_error();
      CloseHandle(handle);
      return LockOutcome::kCannotLock;
    }
    if (still_at_path(name, locked)) {
      lock.handle_ = reinterpret_cast<std::intptr_t>(handle);
      return LockOutcome::kLocked;
    }
    CloseHandle(handle);  // replaced while this command waited: the new file is locked next
  }
  errno = EAGAIN;
  return LockOutcome::kCannotLock;
}

std::string host_base_name(const std::string& path) {
  std::string::size_type separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
