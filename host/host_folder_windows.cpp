// Host folders on Windows: each place looked at by its path, and a reparse point (a symbolic
// link or a junction) never followed.
#include <windows.h>

#include <cerrno>
#include <string>

#include "host/host_folder_platform.h"
#include "host/wide_path_windows.h"

namespace {

// A name the system gives, as UTF-8, the form host paths take here.
std::string narrow(const wchar_t* name) {
  int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string converted(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, converted.data(), size, nullptr, nullptr);
  converted.resize(static_cast<std::size_t>(size - 1));
  return converted;
}

HostEntryKind kind_of(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return HostEntryKind::kMissing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return HostEntryKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return HostEntryKind::kFolder;
  return HostEntryKind::kRegular;
}

bool is_dot_or_dots(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == 0) || (name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

bool remove_wide_tree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    set_errno_from_last_error();
    return false;
  }
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link is removed itself: a link to a folder by RemoveDirectoryW, which never enters it.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !folder) {
    bool removed = folder ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
    if (!removed) set_errno_from_last_error();
    return removed;
  }
  bool removed = true;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!is_dot_or_dots(found.cFileName) && !remove_wide_tree(path + L"\\" + found.cFileName))
        removed = false;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (RemoveDirectoryW(path.c_str()) == 0) {
    set_errno_from_last_error();
    return false;
  }
  return removed;
}

}  // namespace

bool list_held_folder(const HeldFolder& folder, std::vector<HostFolderEntry>& entries) {
  std::wstring pattern = wide(folder.prefix + "*");
  if (pattern.empty()) return false;
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return false;
  }
  do {
    if (is_dot_or_dots(found.cFileName)) continue;
    entries.push_back({narrow(found.cFileName), kind_of(found.dwFileAttributes)});
  } while (FindNextFileW(search, &found));
  bool listed = GetLastError() == ERROR_NO_MORE_FILES;
  if (!listed) set_errno_from_last_error();
  FindClose(search);
  return listed;
}

// Windows has no FIFO that an open would wait on: what is neither a link nor a folder is
// opened as any other file, and one without a length is refused after.
std::FILE* open_regular_in(const HeldFolder&, const std::string& name, HostEntryKind& kind) {
  std::wstring path = wide(name);
  if (path.empty()) {
    kind = HostEntryKind::kMissing;
    return nullptr;
  }
  DWORD attributes = GetFileAttributesW(path.c_str());
  kind = kind_of(attributes);
  if (kind == HostEntryKind::kMissing) {
    set_errno_from_last_error();
    return nullptr;
  }
  if (kind != HostEntryKind::kRegular) return nullptr;
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) kind = HostEntryKind::kMissing;
  return file;
}

HostEntryKind followed_kind(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return HostEntryKind::kMissing;
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return HostEntryKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HostEntryKind::kFolder
                                                      : HostEntryKind::kRegular;
}

bool remove_tree(const std::string& path) {
  std::wstring name = wide(path);
  return !name.empty() && remove_wide_tree(name);
}

char preferred_separator() { return '\\'; }
