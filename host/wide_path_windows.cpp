// Host paths for the wide-character functions of Windows.
#include "host/wide_path_windows.h"

#include <windows.h>

#include <cerrno>

std::wstring wide(const std::string& path) {
  int length = static_cast<int>(path.size());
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
