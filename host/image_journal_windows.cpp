// Changing an image in place on Windows: positioned ReadFile and WriteFile, FlushFileBuffers.
// The file system keeps its own folders durable, so there is no folder to sync.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "host/image_journal_platform.h"
#include "host/wide_path_windows.h"

namespace {

// Does positioned transfers on a HANDLE carried as an integer, and turns Windows errors into errno
// for callers shared with other systems. Each transfer passes its offset in an OVERLAPPED and
// repeats until the span is complete. A journal is created as a new file, written and flushed
// before success is returned; a failure after creation closes and deletes it. Output files go
// through stdio instead, with 64-bit lengths and offsets. Functions that open, query or delete by
// path first convert the name and stop if the result is empty.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A DWORD count ends just below 4 GiB, so large spans are split: 3 GiB takes at least three calls.
constexpr std::size_t kMostTransfer = std::size_t{1} << 30;  // one call's DWORD, with room

HANDLE as_handle(UpdateHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The offset goes in as two 32-bit halves: 2^32 + 512 gives Offset 512 and OffsetHigh 1. The
// handles are opened without FILE_FLAG_OVERLAPPED, so the calls still finish before they return.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

bool write_all(HANDLE handle, std::uint64_t offset, std::span<const std::uint8_t> data) {
  for (std::size_t done = 0; done < data.size();) {
    DWORD part = static_cast<DWORD>(std::min(data.size() - done, kMostTransfer));
    OVERLAPPED where = at_offset(offset + done);
    DWORD put = 0;
    // A call that succeeds but moves nothing also counts as a failure, or done would stop
    // advancing and the loop would not end.
    if (!WriteFile(handle, data.data() + done, part, &put, &where) || put == 0) {
      set_errno_from_last_error();
      return false;
    }
    done += put;
  }
  return true;
}

}  // namespace

UpdateHandle open_for_update(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return kNoUpdateHandle;
  // OPEN_EXISTING makes no file where the image is missing. With all sharing allowed, this open
  // does not itself keep other programs out.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return kNoUpdateHandle;
  }
  // Pipes and consoles can be opened by name too, but have no offsets to write at.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EINVAL;
    return kNoUpdateHandle;
  }
  return reinterpret_cast<UpdateHandle>(handle);
}

void close_update(UpdateHandle handle) { CloseHandle(as_handle(handle)); }

bool update_length(UpdateHandle handle, std::uint64_t& length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(as_handle(handle), &size)) {
    set_errno_from_last_error();
    return false;
  }
  length = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

bool read_for_update(UpdateHandle handle, std::uint64_t offset, std::span<std::uint8_t> data) {
  for (std::size_t done = 0; done < data.size();) {
    DWORD part = static_cast<DWORD>(std::min(data.size() - done, kMostTransfer));
    OVERLAPPED where = at_offset(offset + done);
    DWORD got = 0;
    // A short read only moves done on; reading zero bytes means the span cannot be filled, and
    // fails.
    if (!ReadFile(as_handle(handle), data.data() + done, part, &got, &where) || got == 0) {
      if (got == 0) errno = EIO;
      else set_errno_from_last_error();
      return false;
    }
    done += got;
  }
  return true;
}

bool write_in_place(UpdateHandle handle, std::uint64_t offset, std::span<const std::uint8_t> data) {
  return write_all(as_handle(handle), offset, data);
}

bool sync_update(UpdateHandle handle) {
  // The flush needs a handle with write access, which open_for_update asks for.
  if (FlushFileBuffers(as_handle(handle))) return true;
  set_errno_from_last_error();
  return false;
}

// Links are followed as the system opens them; the journal is named after the path as given.
std::string linked_file_path(const std::string& path) { return path; }

JournalFileKind journal_file_kind(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return JournalFileKind::kOther;
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // Only these two errors show that nothing is there; a refused query, for example, gives
    // kOther.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? JournalFileKind::kMissing
               : JournalFileKind::kOther;
  }
  // The attributes are those of a link itself, not of its target, so a link at the journal's name
  // is not taken for a journal.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return JournalFileKind::kOther;
  return JournalFileKind::kRegular;
}

// A file's permissions here are its folder's; the journal takes them as a new file does.
bool create_synced_file(const std::string& path, std::span<const std::uint8_t> data, UpdateHandle) {
  std::wstring name = wide(path);
  if (name.empty()) return false;
  // CREATE_NEW fails when the name is taken, so an existing journal is not overwritten. While this
  // handle is open, others may read or delete the file but not write it.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from_last_error();
    return false;
  }
  bool made = write_all(handle, 0, data);
  if (made && !FlushFileBuffers(handle)) {
    set_errno_from_last_error();
    made = false;
  }
  int error = errno;
  CloseHandle(handle);
  if (made) return true;
  // A partial journal left here would make the next CREATE_NEW at this path fail.
  DeleteFileW(name.c_str());
  errno = error;
  return false;
}

bool remove_synced_file(const std::string& path) {
  std::wstring name = wide(path);
  if (name.empty()) return false;
  // A file already gone counts as removed, so removing twice succeeds.
  if (DeleteFileW(name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
  set_errno_from_last_error();
  return false;
}

bool set_output_length(std::FILE* file, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EFBIG;
    return false;
  }
  // The stream is flushed before the length changes beneath it; _chsize_s returns 0 on success and
  // an error code otherwise.
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<__int64>(length)) == 0;
}

bool write_output_at(std::FILE* file, std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EFBIG;
    return false;
  }
  // This moves the stream's position and may leave the bytes in its buffer, so a write error can
  // still appear when the stream is flushed or closed.
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0 &&
         std::fwrite(data.data(), 1, data.size(), file) == data.size();
}
