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

// A host path (UTF-8) as the wide-character file functions take it. Empty, with errno set,
// when it is empty or is not UTF-8: no file is opened under a guessed name then.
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

// The ANSI code page's name, through UTF-16, as UTF-8. The conversion is the one the narrow
// file functions make, so the menu opens the same file as it always has.
std::string host_path_from_typed_name(const std::string& name) {
  int length = static_cast<int>(name.size());
  int size = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring utf16(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), length, utf16.data(), size);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, converted.data(), bytes, nullptr, nullptr);
  return converted;
}
