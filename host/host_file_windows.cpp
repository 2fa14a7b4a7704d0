// Host file operations on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <aclapi.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_file.h"
#include "host/host_file_platform.h"
#include "host/image_lock.h"
#include "host/wide_path_windows.h"

namespace {

constexpr int kMaxTemporaryAttempts = 100;

// Every sharing mode: looking at a file, or waiting on a lock file, shuts nobody else out.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle on the file already at name, with `access` (none, only to look at it).
HANDLE open_existing(const std::wstring& name, DWORD access) {
  return CreateFileW(name.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool wide_path_exists(const std::wstring& name) {
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// A folder, a read-only file and a path through a missing folder all fail to open for writing;
// only a file that is missing from an existing folder fails as not found.
// Links are followed as the system opens them: it shows no symbolic link as one here.
WriteTarget examine_write_target(const std::string& path, bool) {
  WriteTarget target;
  target.path = path;
  std::wstring name = wide(path);
  if (name.empty()) return target;
  // Open without truncating, only to learn whether a plain open for writing would work.
  HANDLE handle = open_existing(name, GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) target.kind = TargetKind::kMissing;
    // The refusal's reason for the message: a folder in the file's place says so.
    else errno = is_folder(path) ? EISDIR : errno_of_error(error);
    return target;
  }
  DWORD type = GetFileType(handle);
  CloseHandle(handle);
  target.kind = type == FILE_TYPE_DISK ? TargetKind::kRegular : TargetKind::kSpecial;
  return target;
}

namespace {

// A temporary file is named TARGET "." kTemporaryMarker PROCESS "-" COUNT kTemporaryEnd.
constexpr char kTemporaryEnd[] = ".tmp";

// Whether `name` is a temporary file's name for a target named `base`, whose letters match in
// either case, as the file system matches them.
bool is_temporary_name(const std::wstring& name, const std::wstring& base) {
  std::size_t at = base.size();
  if (name.size() <= at || CompareStringOrdinal(name.data(), static_cast<int>(at), base.data(),
                                                static_cast<int>(at), TRUE) != CSTR_EQUAL)
    return false;
  auto digits = [&] {
    std::size_t from = at;
    while (at < name.size() && name[at] >= L'0' && name[at] <= L'9') ++at;
    return at > from;
  };
  auto mark = [&](wchar_t c) { return at < name.size() && name[at++] == c; };
  std::string_view end = kTemporaryEnd;
  auto marker = [&] {
    for (const char* c = kTemporaryMarker; *c != 0; ++c)
      if (!mark(static_cast<wchar_t>(*c))) return false;
    return true;
  };
  return mark(L'.') && marker() && digits() && mark(L'-') && digits() &&
         name.size() - at == end.size() &&
         std::equal(end.begin(), end.end(), name.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// The temporary file's name is the target's with a suffix, so it lies in the same folder
// whatever form the path has (drive letter, either slash). A file has no permission bits
// here beyond read-only, and a read-only target is refused before this, so the temporary
// keeps the attributes of a new file.
std::FILE* create_temporary_beside(const std::string& target, bool,
                                   std::string& temporary_path) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    std::string name = target + "." + kTemporaryMarker + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(counter++) + kTemporaryEnd;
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

namespace {

// The attributes a replacement takes on from the file it replaces; it is marked as changed
// (archive) whatever the old one was.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void take_on_attributes(const std::wstring& replacement, const std::wstring& replaced) {
  DWORD old = GetFileAttributesW(replaced.c_str());
  if (old == INVALID_FILE_ATTRIBUTES || (old & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (old & kKeptAttributes) == 0)
    return;
  SetFileAttributesW(replacement.c_str(), (old & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace

// rename does not replace an existing file here. An existing file is replaced by the system's
// own replace, which gives the new file what the old one had beside its data: its security
// descriptor (who may read and change it), its named streams and its creation time, as an
// editor's save does. Its attributes (hidden, say) are given here first, so that they are kept
// where the system's replace does not merge them, or cannot be used: with no file to replace,
// or on a file system that does not have it, the new file is renamed into place as it is.
bool replace_file(const std::string& from, const std::string& to) {
  std::wstring source = wide(from), target = wide(to);
  take_on_attributes(source, target);
  if (ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr) != 0)
    return true;
  // A replace that failed part-way may have taken the old file away: the new one is then
  // still under its own name and is moved into place here.
  return MoveFileExW(source.c_str(), target.c_str(),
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
  return !name.empty() && wide_path_exists(name);
}

namespace {

// The volume and file index of the file at path; false when it cannot be opened or asked.
bool identity_of(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  std::wstring name = wide(path);
  if (name.empty()) return false;
  HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

bool same_host_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return identity_of(a, first) && identity_of(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

std::uint64_t other_hard_links(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return 0;
  HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known || information.nNumberOfLinks < 1) return 0;
  return information.nNumberOfLinks - 1;
}

bool is_folder_separator(char c) { return c == '/' || c == '\\'; }

bool is_folder(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return false;
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A drive's root ("C:") is there already; any other folder is made.
bool make_folder(const std::string& path) {
  if (path.size() == 2 && path[1] == ':') return true;
  std::wstring name = wide(path);
  if (name.empty()) return false;
  if (CreateDirectoryW(name.c_str(), nullptr) != 0) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS && is_folder(path)) return true;
  errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
  return false;
}

// Windows has no FIFO that an open would wait on: the file is opened as any other, and what
// has no length is refused after.
// The handle is the stream itself: a read positions it, then reads.
std::intptr_t open_range_file(const std::string& path, bool& not_regular, std::uint64_t& length) {
  not_regular = false;
  std::FILE* file = open_binary(path, false);
  if (file == nullptr) return -1;
  if (!regular_file_length(file, length)) {
    not_regular = true;
    std::fclose(file);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(file);
}

void close_range_file(std::intptr_t file) { std::fclose(reinterpret_cast<std::FILE*>(file)); }

std::FILE* open_regular_for_reading(const std::string& path, bool& not_regular) {
  not_regular = false;
  return open_binary(path, false);
}

std::FILE* open_without_waiting(const std::string& path) { return open_binary(path, false); }

Status set_binary_stream(std::FILE* file) {
  if (_setmode(_fileno(file), _O_BINARY) == -1) return host_failure(HostReason::kCannotSetMode);
  return {};
}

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

// The stream is positioned, then read: nothing else reads the file meanwhile.
bool read_at(std::intptr_t handle, std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  auto* file = reinterpret_cast<std::FILE*>(handle);
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) return false;
  return std::fread(data, 1, size, file) == size;
}

bool read_pieces(std::FILE* file, std::span<const std::span<std::uint8_t>> pieces) {
  for (std::span<std::uint8_t> piece : pieces)
    if (!piece.empty() && std::fread(piece.data(), 1, piece.size(), file) != piece.size()) return false;
  return true;
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool enable_colour_sequences(std::FILE* stream) {
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The image lock. Windows will not rename a file over one that any process holds open, so
// the lock cannot be held on the image itself while the safe replace runs: it is held with
// LockFileEx on a lock file beside the image, IMAGE.lock, which every command opens to be
// deleted when the last of them closes it. While one command holds a verified lock no other
// handle to the lock file is closed, so no second lock file can appear at the path; a command
// that got its lock on a file already deleted, or being deleted, finds that the path no longer
// names it and starts again.

namespace {

constexpr int kMostLockAttempts = 20000;
constexpr DWORD kRetryMilliseconds = 2;


bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the file now at the path is the one behind `locked`; false when none can be opened
// there, as while a lock file is being deleted.
bool still_at_path(const std::wstring& name, const BY_HANDLE_FILE_INFORMATION& locked) {
  HANDLE now = open_existing(name, 0);
  if (now == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool same = file_identity(now, info) && same_file(info, locked);
  CloseHandle(now);
  return same;
}

// What is at the image's path: a file that can be opened, and whether it is a disk file.
LockOutcome examine_image(const std::wstring& name) {
  HANDLE image = open_existing(name, 0);
  if (image == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return LockOutcome::kCannotOpen;
  }
  DWORD type = GetFileType(image);
  CloseHandle(image);
  return type == FILE_TYPE_DISK ? LockOutcome::kLocked : LockOutcome::kNotNeeded;
}

// A lock file is always empty: a file of that name with data in it is someone's own, and is
// never opened to be deleted.
bool is_foreign_file(const std::wstring& name) {
  WIN32_FILE_ATTRIBUTE_DATA info;
  return GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &info) &&
         (info.nFileSizeHigh != 0 || info.nFileSizeLow != 0 ||
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

// Takes the lock on the lock file, verified to be the one at its path; false, with errno set,
// when it cannot be had.
bool lock_beside(const std::wstring& name, HANDLE& held) {
  if (is_foreign_file(name)) {
    errno = EEXIST;
    return false;
  }
  for (int attempt = 0; attempt < kMostLockAttempts; ++attempt) {
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                    FILE_FLAG_DELETE_ON_CLOSE,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // A lock file that is there but cannot be opened is being deleted: try again.
      if (GetLastError() == ERROR_ACCESS_DENIED && wide_path_exists(name)) {
        Sleep(kRetryMilliseconds);
        continue;
      }
      set_errno_from_last_error();
      return false;
    }
    BY_HANDLE_FILE_INFORMATION locked;
    OVERLAPPED where{};
    if (!file_identity(handle, locked) ||
        !LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) {
      set_errno_from_last_error();
      CloseHandle(handle);
      return false;
    }
    if (still_at_path(name, locked)) {
      held = handle;
      return true;
    }
    CloseHandle(handle);
    Sleep(kRetryMilliseconds);
  }
  errno = EAGAIN;
  return false;
}

}  // namespace

ImageLock::~ImageLock() {
  if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// The image itself is opened only while the lock is held: a handle on it at the moment
// another command renames its new image into place would make that rename fail.
LockOutcome take_image_file_lock(const std::string& path, ImageLock& lock) {
  std::wstring image = wide(path);
  if (image.empty()) {
    errno = ENOENT;
    return LockOutcome::kCannotOpen;
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  if (!lock_beside(image + L".lock", held)) {
    int error = errno;
    LockOutcome found = examine_image(image);  // an image that is not there says so first
    if (found != LockOutcome::kLocked) return found;
    errno = error;
    return LockOutcome::kCannotLock;
  }
  LockOutcome found = examine_image(image);
  if (found != LockOutcome::kLocked) {
    int error = errno;
    CloseHandle(held);
    errno = error;
    return found;
  }
  lock.handle_ = reinterpret_cast<std::intptr_t>(held);
  return LockOutcome::kLocked;
}

namespace {

// The security identifiers a file of this program's user may have as its owner: the user's,
// and the owner that the process gives its new files (for an administrator's elevated process,
// the Administrators group).
std::vector<std::vector<std::uint8_t>> own_owners() {
  std::vector<std::vector<std::uint8_t>> owners;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return owners;
  for (TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) continue;
    PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    auto bytes = static_cast<const std::uint8_t*>(sid);
    owners.emplace_back(bytes, bytes + GetLengthSid(sid));
  }
  CloseHandle(token);
  return owners;
}

bool owned_by_one_of(const std::wstring& file, std::vector<std::vector<std::uint8_t>>& owners) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool found = false;
  for (std::vector<std::uint8_t>& sid : owners)
    if (owner != nullptr && EqualSid(sid.data(), owner)) found = true;
  LocalFree(descriptor);
  return found;
}

}  // namespace

// The folder is listed as the path names it, so that each file found is named as its path's
// folder part followed by the name found.
int remove_stale_temporary_files(const std::string& path, const ImageLock& lock) {
  if (!lock.held()) return 0;
  std::string::size_type separator = path.find_last_of("/\\:");
  std::wstring folder;
  if (separator != std::string::npos && (folder = wide(path.substr(0, separator + 1))).empty())
    return 0;
  std::wstring base = wide(host_base_name(path));
  if (base.empty()) return 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return 0;
  std::vector<std::vector<std::uint8_t>> owners = own_owners();
  int removed = 0;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !is_temporary_name(found.cFileName, base))
      continue;
    std::wstring file = folder + found.cFileName;
    if (owned_by_one_of(file, owners) && DeleteFileW(file.c_str())) ++removed;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

std::string host_base_name(const std::string& path) {
  std::string::size_type separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Windows has no folder descriptor to open a name relative to: each part of the walk is looked
// at by its path, and one that is a reparse point (a symbolic link or junction) is refused. The
// folder is known by its path, and the names in it are whole paths.
WalkOutcome walk_folders(const std::string& base, std::span<const std::string> parts, bool make,
                         HeldFolder& held, std::size_t& stopped) {
  std::string path = base.empty() ? "." : base;
  if (!is_folder(path)) {
    errno = ENOENT;
    return WalkOutcome::kFailed;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    stopped = i;
    if (!is_folder_separator(path.back())) path += '\\';
    path += parts[i];
    std::wstring name = wide(path);
    if (name.empty()) return WalkOutcome::kFailed;
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && make) {
      if (!make_folder(path)) return WalkOutcome::kFailed;
      attributes = GetFileAttributesW(name.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      set_errno_from_last_error();
      return WalkOutcome::kFailed;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return WalkOutcome::kLink;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      errno = ENOTDIR;
      return WalkOutcome::kFailed;
    }
  }
  held.handle = kNoFolder;
  held.prefix = path;
  if (!is_folder_separator(held.prefix.back())) held.prefix += '\\';
  return WalkOutcome::kOpened;
}

void release_folder(std::intptr_t) {}

// A link at the name is replaced, as the rename over it does here.
WriteTarget examine_target_in(std::intptr_t, const std::string& name) {
  std::wstring wide_name = wide(name);
  DWORD attributes = wide_name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide_name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    WriteTarget target;
    target.path = name;
    target.kind = TargetKind::kMissing;
    return target;
  }
  return examine_write_target(name, false);
}

std::FILE* create_temporary_in(std::intptr_t, const std::string& target, bool target_exists,
                               std::string& temporary_name) {
  return create_temporary_beside(target, target_exists, temporary_name);
}

bool replace_file_in(std::intptr_t, const std::string& from, const std::string& to) {
  return replace_file(from, to);
}

void remove_file_in(std::intptr_t, const std::string& name) { remove_file(name); }

bool exists_in(std::intptr_t, const std::string& name) { return host_path_exists(name); }
