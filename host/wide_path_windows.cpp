// Host paths for the wide-character functions of Windows, and the system's errors as errno.
#include "host/wide_path_windows.h"

#include <windows.h>

#include <cerrno>

// Converts in two calls, one that measures and one that fills a string of exactly that size, and
// folds the system's many error codes into a few errno values.
std::wstring wide(const std::string& path) {
  int length = static_cast<int>(path.size());
  // MultiByteToWideChar fails when given a length of 0, so an empty path skips it. Size 0 then
  // stands for both failures, and length tells them apart below.
  int size = length == 0 ? 0
                         : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length,
                                               nullptr, 0);
  if (size <= 0) {
    errno = length == 0 ? ENOENT : EILSEQ;
    return {};
  }
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, converted.data(), size);
  return converted;
}

int errno_of_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    // Codes not listed become EIO, so the result is nonzero even for an error of 0.
    default:
      return EIO;
  }
}

void set_errno_from_last_error() { errno = errno_of_error(GetLastError()); }
