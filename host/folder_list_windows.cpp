// The entries of a host folder on Windows: FindFirstFileW, names as UTF-8, reparse points
// (links, junctions) never taken for folders.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host/folder_list.h"
#include "host/host_file.h"

namespace {

// Turns the path into a wide search pattern, runs the search to its end and converts each name
// back to UTF-8. Win32 failures are translated into errno values, because host_failure reads
// errno. Both conversion helpers return an empty string when they fail, which their callers check
// for.
std::wstring wide_text(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  // Zero means empty text or bytes that are not valid UTF-8; callers see both as an empty result.
  if (size <= 0) return {};
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      converted.data(), size);
  return converted;
}

std::string utf8_text(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A length of -1 makes the count include the ending zero, so 1 is an empty name and 0 a failure;
  // "a.dsk" counts 6 and needs 5 characters.
  if (bytes <= 1) return {};
  std::string converted(static_cast<std::size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
  return converted;
}

}  // namespace

Result<std::vector<FolderEntry>> folder_entries(const std::string& path) {
  std::string pattern = path.empty() ? "." : path;
  // "disks" becomes "disks\*"; without the star the search would find the folder itself, not what
  // it holds.
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  std::wstring wide_pattern = wide_text(pattern);
  errno = 0;
  if (wide_pattern.empty()) {
    // The failed conversion sets no errno, so one is chosen here for the message.
    errno = EILSEQ;
    return host_failure(HostReason::kCannotOpen);
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide_pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A folder with nothing in it, not even "." (a drive's root).
    if (error == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
    // A path that names a file ends as ENOTDIR; errors not listed here are reported as ENOENT.
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_DIRECTORY ? ENOTDIR : ENOENT;
    return host_failure(HostReason::kCannotOpen);
  }
  std::vector<FolderEntry> entries;
  do {
    std::string name = utf8_text(found.cFileName);
    // In a do loop, continue still evaluates the condition, so the search moves on to the next
    // entry.
    if (name.empty() || name == "." || name == "..") continue;
    FolderEntry::Kind kind = FolderEntry::Kind::kFile;
    // Tested first because a junction or folder link carries the directory attribute too, and
    // would otherwise be listed as a folder.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) kind = FolderEntry::Kind::kOther;
    else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) kind = FolderEntry::Kind::kFolder;
    else if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) kind = FolderEntry::Kind::kOther;
    entries.push_back({std::move(name), kind});
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

bool is_host_folder(const std::string& path) {
  std::wstring name = wide_text(path);
  if (name.empty()) return false;
  DWORD attributes = GetFileAttributesW(name.c_str());
  // The invalid value has all bits set, the directory bit among them, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
