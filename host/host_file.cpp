// Whole-file and ranged reading and safe whole-file writing of host files.
#include "host/host_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/host_file_platform.h"
#include "host/image_lock.h"

namespace {

// Reads and writes host files on top of the platform's calls, turning most failures into a reason
// plus the errno left behind. Reading goes through an InputFile or a RangeFile, each closing
// itself. Writing opens an OutputFile, may append parts, then commits once, which closes the
// stream and moves any temporary over the target. Paths below a base are first walked to the
// folder that holds the last part. Range reads and data writes go through two replaceable function
// pointers shared by all callers.
std::size_t write_with_stdio(const std::uint8_t* data, std::size_t size, std::FILE* file) {
  return std::fwrite(data, 1, size, file);
}

WriteFunction write_function = write_with_stdio;
ReadRangeFunction read_range_function = read_at;

// The system has no error number for this refusal: the file opened, and is not one to read.
Failure not_regular_failure() { return fail(HostReason::kNotRegular, "not a regular file"); }

// A regular file opened to be read from its start through the standard library's buffer.
Result<InputFile> open_regular_input(const std::string& path) {
  // Cleared so that a failure reports an error from this call and not one left by earlier work.
  errno = 0;
  InputFile input;
  bool not_regular = false;
  input.file = open_regular_for_reading(path, not_regular);
  // A null file has two causes, and the flag, not errno, tells a refused kind from a failed open.
  if (input.file == nullptr && not_regular) return not_regular_failure();
  if (input.file == nullptr) return host_failure(HostReason::kCannotOpen);
  std::uint64_t length = 0;
  if (!regular_file_length(input.file, length)) return not_regular_failure();
  input.length = length;
  return input;
}

}  // namespace

// The source is left null, so only one of the two destructors closes the stream.
InputFile::InputFile(InputFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)), length(other.length) {}

InputFile::~InputFile() {
  if (file != nullptr) std::fclose(file);
}

// The handle -1 marks the moved-from object as holding nothing to close.
RangeFile::RangeFile(RangeFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)), length(other.length) {}

RangeFile::~RangeFile() {
  if (handle != -1) close_range_file(handle);
}

std::string host_error_text(int system_error) {
  return system_error != 0 ? std::strerror(system_error) : "unknown error";
}

Failure host_failure(HostReason reason) {
  // Saved before anything else runs, since building the text could change errno.
  int system_error = errno;
  return fail(reason, host_error_text(system_error), system_error);
}

Result<InputFile> open_input_file(const std::string& path) {
  errno = 0;
  InputFile input;
  input.file = open_without_waiting(path);
  if (input.file == nullptr) return host_failure(HostReason::kCannotOpen);
  std::uint64_t length = 0;
  // A file without a length is still returned, with length left unset; open_regular_input refuses
  // it instead.
  if (regular_file_length(input.file, length)) input.length = length;
  return input;
}

Status make_folders(const std::string& path) {
  errno = 0;
  // Each folder from the top down: the parts of the path up to each separator, then the whole.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    // For "a/b/c" the parts tried are "a", "a/b" and "a/b/c". Starting at 1 keeps the root's
    // separator from giving an empty part.
    if (at < path.size() && !is_folder_separator(path[at])) continue;
    std::string part = path.substr(0, at);
    // A part ending in a separator comes from a doubled or trailing one, as in "a//b" or "a/", and
    // its folder was handled a step earlier. A file in the way is not a folder, so it goes on to
    // make_folder.
    if (is_folder_separator(part.back()) || is_folder(part)) continue;
    if (!make_folder(part)) return host_failure(HostReason::kCannotWrite);
  }
  return {};
}

Result<RangeFile> open_regular_file(const std::string& path) {
  errno = 0;
  RangeFile input;
  bool not_regular = false;
  input.handle = open_range_file(path, not_regular, input.length);
  if (input.handle == -1 && not_regular) return not_regular_failure();
  if (input.handle == -1) return host_failure(HostReason::kCannotOpen);
  return input;
}

Status read_whole(InputFile& input, std::span<std::uint8_t> into) {
  // Asking for nothing succeeds without touching the stream, so an empty span's null pointer never
  // reaches fread.
  if (into.empty()) return {};
  if (std::fread(into.data(), 1, into.size(), input.file) == into.size()) return {};
  return host_failure(HostReason::kCannotRead);
}

Status read_scattered(InputFile& input, std::span<const std::span<std::uint8_t>> pieces) {
  errno = 0;
  if (read_pieces(input.file, pieces)) return {};
  return host_failure(HostReason::kCannotRead);
}

Status read_range(RangeFile& input, std::uint64_t offset, std::span<std::uint8_t> into) {
  if (into.empty()) return {};
  errno = 0;
  if (read_range_function(input.handle, offset, into.data(), into.size())) return {};
  return host_failure(HostReason::kCannotRead);
}

Result<std::vector<std::uint8_t>> read_host_file(const std::string& path, std::uint64_t most) {
  Result<InputFile> input = open_regular_input(path);
  if (!input) return std::move(input).failure();
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (*input->length > most) return fail(HostReason::kTooLarge, std::to_string(*input->length));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(*input->length));
  if (Status whole = read_whole(*input, data); !whole) return std::move(whole).failure();
  return data;
}

// Handing back the previous function lets a test restore it afterwards.
ReadRangeFunction set_read_range_function(ReadRangeFunction reader) {
  return std::exchange(read_range_function, reader);
}

WriteFunction set_write_function(WriteFunction write) {
  return std::exchange(write_function, write);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file(std::exchange(other.file, nullptr)),
      target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      sync(other.sync),
      folder(std::exchange(other.folder, kNoFolder)) {
  // A moved-from string may still hold text, and the old object's destructor would then remove the
  // temporary the new one owns.
  other.temporary.clear();
}

OutputFile::~OutputFile() {
  // The stream is closed before its file is removed, as Windows needs, and the folder is released
  // last because the removal is done relative to it.
  if (file != nullptr) std::fclose(file);
  if (!temporary.empty()) remove_file_in(folder, temporary);
  release_folder(folder);
}

Result<OutputFile> open_output_file(const std::string& path, LinkPolicy links) {
  errno = 0;
  WriteTarget target = examine_write_target(path, links == LinkPolicy::kFollow);
  OutputFile output;
  output.target = target.path;
  // Used unless a case below finds a more exact reason.
  HostReason refusal = HostReason::kCannotWrite;
  switch (target.kind) {
    case TargetKind::kRefused:
      return host_failure(refusal);
    case TargetKind::kMissing:
    case TargetKind::kRegular: {
      bool exists = target.kind == TargetKind::kRegular;
      output.file = create_temporary_beside(target.path, exists, output.temporary);
      output.sync = true;
      // Opening the file itself instead would empty it before a byte is written, and a write
      // failing then would leave it cut short: a file that cannot be replaced is not written.
      if (output.file == nullptr && exists) refusal = HostReason::kNoTemporary;
      break;
    }
    case TargetKind::kSpecial:
      // No temporary is set and sync stays false, so the commit writes straight to the device,
      // then only flushes and closes it.
      output.file = open_binary(target.path, true);
      break;
  }
  if (output.file == nullptr) return host_failure(refusal);
  return output;
}

Status append_output_file(OutputFile& output, std::span<const std::uint8_t> data) {
  errno = 0;
  // A short count is a failure too. The stream stays open and the temporary stays named, so
  // dropping the output cleans both up.
  if (!data.empty() && write_function(data.data(), data.size(), output.file) != data.size())
    return host_failure(HostReason::kCannotWrite);
  return {};
}

Status commit_output_file(OutputFile& output, std::span<const std::uint8_t> data) {
  // From here on ok gathers the result of each step. The flush and the close run even after a
  // failure, while the sync and the rename need everything before them to have succeeded.
  bool ok = data.empty() || write_function(data.data(), data.size(), output.file) == data.size();
  ok = std::fflush(output.file) == 0 && ok;
  if (ok && output.sync) ok = sync_file(output.file);
  // The member is emptied before the close, so the destructor cannot close the stream again even
  // when fclose fails.
  ok = std::fclose(std::exchange(output.file, nullptr)) == 0 && ok;
  if (ok && !output.temporary.empty()) {
    // The rename comes after the sync and the close, so the target's name never passes to contents
    // that were not fully written.
    ok = replace_file_in(output.folder, output.temporary, output.target);
    // Once renamed, the temporary's name is given up; after a failed rename it stays, and the
    // destructor removes the file.
    if (ok) output.temporary.clear();
  }
  if (!ok) return host_failure(HostReason::kCannotWrite);
  return {};
}

std::string path_below(const std::string& base, std::span<const std::string> parts) {
  std::string path = base;
  for (const std::string& part : parts) {
    // An empty base gets no separator, which would turn a relative path into one from the root: ""
    // with "a" and "b" gives "a/b", and "/" with "a" gives "/a".
    if (!path.empty() && !is_folder_separator(path.back())) path += '/';
    path += part;
  }
  return path;
}

namespace {

// The folder that holds the last of parts, walked to as walk_folders does; the failure names
// the part that stopped the walk.
Result<HeldFolder> folder_of_parts(const std::string& base, std::span<const std::string> parts,
                                   bool make) {
  errno = 0;
  HeldFolder held;
  std::size_t stopped = 0;
  // On kOpened the caller takes over the held folder and must release it or pass it to an
  // OutputFile.
  switch (walk_folders(base, parts, make, held, stopped)) {
    case WalkOutcome::kOpened:
      return held;
    case WalkOutcome::kLink:
      // The index is that of the link itself, hence the 1 added: stopped at 1 in "a", "b", "c",
      // the message shows the base followed by a/b.
      return fail(HostReason::kLinkOnPath,
                  "'" + path_below(base, parts.first(stopped + 1)) +
                      "' is a symbolic link; nothing is written through it");
    case WalkOutcome::kFailed:
      break;
  }
  return host_failure(HostReason::kCannotWrite);
}

}  // namespace

Status make_folders_below(const std::string& base, std::span<const std::string> parts) {
  Result<HeldFolder> held = folder_of_parts(base, parts, true);
  if (!held) return std::move(held).failure();
  // The walk made the folders on its way, so the handle it ends with has no further use.
  release_folder(held->handle);
  return {};
}

Result<OutputFile> open_output_below(const std::string& base, std::span<const std::string> parts) {
  if (parts.empty()) return fail(HostReason::kCannotWrite, "no file is named");
  // The last part is left out because it is the file, and with make false a missing folder fails
  // the walk.
  Result<HeldFolder> held = folder_of_parts(base, parts.first(parts.size() - 1), false);
  if (!held) return std::move(held).failure();
  OutputFile output;
  // Stored before the checks below, so that each early return releases the folder through the
  // destructor.
  output.folder = held->handle;  // let go of with the output
  std::string name = held->prefix + parts.back();
  errno = 0;
  WriteTarget target = examine_target_in(output.folder, name);
  if (target.kind == TargetKind::kRefused) return host_failure(HostReason::kCannotWrite);
  // Unlike open_output_file, which writes a special file in place, this refuses one.
  if (target.kind == TargetKind::kSpecial)
    return fail(HostReason::kNotRegular, "not a regular file; it is not written");
  bool exists = target.kind == TargetKind::kRegular;
  output.target = name;
  output.sync = true;
  output.file = create_temporary_in(output.folder, name, exists, output.temporary);
  // As in open_output_file, only a file that already exists gives kNoTemporary.
  if (output.file == nullptr)
    return host_failure(exists ? HostReason::kNoTemporary : HostReason::kCannotWrite);
  return output;
}

bool host_path_exists_below(const std::string& base, std::span<const std::string> parts) {
  if (parts.empty()) return false;
  HeldFolder held;
  std::size_t stopped = 0;
  if (walk_folders(base, parts.first(parts.size() - 1), false, held, stopped) !=
      WalkOutcome::kOpened)
    return false;
  // The answer is kept in a variable because the folder must stay held during the look and be
  // released before returning.
  bool found = exists_in(held.handle, held.prefix + parts.back());
  release_folder(held.handle);
  return found;
}

Status lock_image_file(const std::string& path, ImageLock& lock) {
  errno = 0;
  switch (take_image_file_lock(path, lock)) {
    case LockOutcome::kCannotOpen:
      return host_failure(HostReason::kCannotOpen);
    case LockOutcome::kCannotLock:
      return host_failure(HostReason::kCannotLock);
    // A file that needs no lock counts as success, just like one that was locked.
    case LockOutcome::kLocked:
    case LockOutcome::kNotNeeded:
      break;
  }
  return {};
}

// A count of 1 gives "removed 1 temporary file left by an interrupted change"; any other, 0
// included, takes the plural.
std::string stale_temporary_files_note(int removed) {
  return "removed " + std::to_string(removed) +
         (removed == 1 ? " temporary file left by an interrupted change"
                       : " temporary files left by interrupted changes");
}

// A regular host file read by range.

namespace {

// The host's failure in the words a command prints after the image's path: what could not be
// done, then why, with the host's reason and the system's error kept.
Failure worded(std::string_view what, Failure failure) {
  failure.message = std::string(what) + failure.message;
  return failure;
}

}  // namespace

HostFileReader::HostFileReader(std::string path, RangeFile file)
    : path_(std::move(path)), size_(file.length) {
  // Built in place, since RangeFile can be moved into a new object but not assigned.
  file_.emplace(std::move(file));
}

Result<std::unique_ptr<HostFileReader>> HostFileReader::at(const std::string& path) {
  // The system would take the path only up to a zero byte, and open some other file.
  if (path.find('\0') != std::string::npos)
    return fail(HostReason::kCannotOpen, "cannot open: a host path has no zero byte");
  Result<RangeFile> input = open_regular_file(path);
  if (!input && input.failure().reason_as<HostReason>() == HostReason::kNotRegular)
    return fail(HostReason::kNotRegular, "not a regular file");
  if (!input) return worded("cannot open: ", std::move(input).failure());
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<HostFileReader>(new HostFileReader(path, std::move(*input)));
}

Status HostFileReader::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  // After close, reads fail here until reopen succeeds, though size still answers with the last
  // known length.
  if (!file_) return fail("cannot read: the file is closed");
  if (Status read = read_range(*file_, offset, into); !read) {
    Failure failure = worded("cannot read: ", std::move(read).failure());
    failure.reason = 0;  // the reader's reasons are the image's own
    return failure;
  }
  return {};
}

Status HostFileReader::reopen() {
  // The new file is opened before the old one is let go, so a failed reopen leaves the reader with
  // the file and size it had.
  Result<RangeFile> input = open_regular_file(path_);
  if (!input && input.failure().reason_as<HostReason>() == HostReason::kNotRegular)
    return fail("not a regular file");
  if (!input) {
    Failure failure = worded("cannot open: ", std::move(input).failure());
    failure.reason = 0;
    return failure;
  }
  size_ = input->length;
  // The old handle is closed before the new one moves in; the size was taken from the new file,
  // which may have grown or shrunk.
  file_.reset();
  file_.emplace(std::move(*input));
  return {};
}
