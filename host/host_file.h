// Host files, read and written whole.
//
// A host file is read in one transfer after its length is known. A file is written in one
// transfer too, and an existing regular file is only replaced once its new contents are
// complete on disk: they go to a temporary file beside it, which is synced and then renamed
// over it. An existing file is never opened for writing itself: when no temporary file can be
// made or written beside it, the write is refused and the file keeps its contents. Devices and
// other special files, which cannot be replaced, are written in place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"

// Host paths are given to these functions in the form the one-shot commands take them from
// the command line: UTF-8 on a system whose file names are Unicode (Windows), plain bytes
// elsewhere. A name typed at the menu is in the system's narrow code page instead and is put
// into that form first with host_path_from_typed_name.

struct InputFile {
  std::FILE* file = nullptr;
  std::optional<std::uint64_t> length;  // none when the file has no length (a pipe, a folder)
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();
};

// Which of its failures the host met, in Failure::reason; the system's error number is in
// Failure::system_error and its text (host_error_text) in Failure::message.
enum class HostReason {
  kNone,
  kCannotOpen,    // the file cannot be opened
  kNotRegular,    // a file that has no length: a pipe, a folder, a device
  kTooLarge,      // longer than asked for; the message is its length in bytes
  kCannotRead,    // fewer bytes arrived than asked for
  kCannotWrite,   // a folder, a missing folder, an existing file without write permission, or a
                  // write, flush, sync, close or rename that failed
  kNoTemporary,   // an existing file that could be written, but no temporary file can be made
                  // beside it (a folder the user cannot write to, no free inodes, a full disk)
  kCannotLock,    // an image file that was opened but could not be locked
  kCannotSetMode, // a stream that cannot be made to pass bytes unchanged
  kLinkOnPath,    // a part of a path below a folder is a symbolic link, which is not followed;
                  // the message names that part
};

// The system's text for an error number, or "unknown error" for none.
std::string host_error_text(int system_error);

// A host failure of the reason, with the error number the system left (errno) and its text.
Failure host_failure(HostReason reason);

// Opens a host file for reading (kCannotOpen), without waiting on it: a FIFO is opened at once,
// whether or not anything writes to it. A FIFO, a device and (where the system opens one) a
// folder open as any file does, and have no length, which is how a caller tells them apart.
Result<InputFile> open_input_file(const std::string& path);

// A regular host file held open for reads by range, and its length; closed when it goes.
// The system's own handle (a descriptor on POSIX), so that a read is one system call and
// opening one costs no more than the open and the look at its kind and length.
struct RangeFile {
  std::intptr_t handle = -1;
  std::uint64_t length = 0;
  RangeFile() = default;
  RangeFile(RangeFile&& other) noexcept;
  RangeFile& operator=(RangeFile&&) = delete;
  ~RangeFile();
};

// Opens a regular host file for reading, and nothing else: a FIFO, a device or a folder is
// refused at once (kNotRegular, "not a regular file"), without waiting for a FIFO's writer as
// opening it would.
Result<RangeFile> open_regular_file(const std::string& path);

// Reads exactly into.size() bytes from the start of the file; kCannotRead when fewer arrive.
// The error number is the one the system left since the file was opened.
Status read_whole(InputFile& input, std::span<std::uint8_t> into);
// The next bytes of a file nothing has been read from yet, into each of `pieces` in turn, all
// of each (kCannotRead when fewer arrive): a file read straight into where its bytes go,
// scattered, with one system call for many pieces where the system has one.
Status read_scattered(InputFile& input, std::span<const std::span<std::uint8_t>> pieces);

// Reads exactly into.size() bytes from `offset` on, wherever the file was read before;
// kCannotRead when fewer arrive (the file ends first, or a read fails).
Status read_range(RangeFile& input, std::uint64_t offset, std::span<std::uint8_t> into);

// The whole of a regular host file of at most `most` bytes, opened as open_regular_file opens
// one: kCannotOpen, kNotRegular (refused before a FIFO is waited on), kTooLarge (checked before
// a byte is read) or kCannotRead when it cannot be had.
Result<std::vector<std::uint8_t>> read_host_file(const std::string& path, std::uint64_t most);

// The function read_range reads with; returns whether all `size` bytes arrived. It is the
// platform's positioned read; tests put another in its place to see what is read.
using ReadRangeFunction = bool (*)(std::intptr_t file, std::uint64_t offset, std::uint8_t* data,
                                   std::size_t size);
ReadRangeFunction set_read_range_function(ReadRangeFunction read);  // returns the one it replaces

// Whether the stream is a terminal (a console window on Windows), as opposed to a file or pipe.
bool is_terminal(std::FILE* stream);

// Makes a terminal stream show the ANSI sequences of colour instead of printing them: a
// Windows console is asked to read them (it does from Windows 10 on); elsewhere the terminal
// does anyway. False when the console cannot.
bool enable_colour_sequences(std::FILE* stream);

// The folder that an output's target and temporary are named in when it is held open (a
// descriptor, on systems that have them); kNoFolder when they are paths.
inline constexpr std::intptr_t kNoFolder = -1;

struct OutputFile {
  std::FILE* file = nullptr;
  std::string target;     // the file that is written (a symbolic link's target, followed)
  std::string temporary;  // the file written first, renamed over target; empty when in place
  bool sync = false;      // whether the data is synced to disk before the file is closed
  std::intptr_t folder = kNoFolder;  // the folder target and temporary are in, held open
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // an output never committed leaves the target as it was
};

// What a write does with a symbolic link at the path it is given: follow it, writing the file
// it names and keeping the link (a file the user named), or replace the link itself with the
// new file, leaving what it names untouched (a file a command names inside a folder, so that
// no write leaves the folder through a link planted there).
enum class LinkPolicy { kFollow, kReplaceLink };

// Prepares to write a host file; kCannotWrite or kNoTemporary when it cannot be written.
Result<OutputFile> open_output_file(const std::string& path,
                                    LinkPolicy links = LinkPolicy::kFollow);

// Writes all of data as the file's whole contents; kCannotWrite when any step fails, in which
// case an existing regular file keeps its former contents. The error number is the one the
// system left since the output was opened.
Status commit_output_file(OutputFile& output, std::span<const std::uint8_t> data);

// Writes data as the next part of the file's contents, for a file too large to be held whole:
// commit_output_file then writes the last part (perhaps none) and puts the file in place.
// kCannotWrite when the write fails; the target is as it was until the commit.
Status append_output_file(OutputFile& output, std::span<const std::uint8_t> data);

// The function commit_output_file writes the data with; returns the count of bytes written.
// It is std::fwrite; unit tests put another in its place to make a write fail part-way.
using WriteFunction = std::size_t (*)(const std::uint8_t* data, std::size_t size, std::FILE* file);
WriteFunction set_write_function(WriteFunction write);  // returns the one it replaces

// Writing below a folder the user named. The files and folders a command makes there have
// names it made itself (from a disk's names): `parts` are those names, one a folder level, none
// with a separator in it. The folder itself is taken as the user named it, its links followed;
// every part below it is opened without following a symbolic link, relative to the folder
// above it where the system allows (openat on POSIX), so that a link planted anywhere on the
// way, a folder as much as the file, never leads a write out of the folder. A link met on the
// way is refused (kLinkOnPath, its path as the message); a link at the file's own place is
// replaced by the new file, and what it names is left untouched. An empty base is the current
// folder.

// The path of parts below base, as messages show it: base, a separator, the parts joined.
std::string path_below(const std::string& base, std::span<const std::string> parts);

// Makes each folder of parts below base that is missing (base itself must be there);
// kLinkOnPath, or kCannotWrite with the system's error when one cannot be made or a file is in
// the way.
Status make_folders_below(const std::string& base, std::span<const std::string> parts);

// Prepares to write the file that parts name below base (the last part is the file, the others
// folders that are there); kLinkOnPath, kCannotWrite, kNotRegular (a FIFO or device in the
// file's place, which is not written) or kNoTemporary.
Result<OutputFile> open_output_below(const std::string& base, std::span<const std::string> parts);

// Whether anything is at the place that parts name below base, a link included, found without
// following a link on the way. False when a part on the way is a link or missing.
bool host_path_exists_below(const std::string& base, std::span<const std::string> parts);

// Whether anything is at path: a file, a folder, a device or a symbolic link, even a broken
// one. Used to keep an existing host file that is not to be replaced.
bool host_path_exists(const std::string& path);

// Whether the two paths name one file (symbolic links followed): the same device and file
// number. False when either cannot be asked.
bool same_host_file(const std::string& a, const std::string& b);

// Makes the folder at path and any folders above it that are missing, as `mkdir -p` does;
// kCannotWrite, with the system's error, when one cannot be made or a file is in the way.
Status make_folders(const std::string& path);

// How many other names (hard links) the regular file at path has, its symbolic links followed:
// they keep its old contents when it is replaced. 0 when it has none or cannot be asked.
std::uint64_t other_hard_links(const std::string& path);

// Sets an open stream, standard output for one, to pass bytes unchanged: a Windows text
// stream would turn each line feed into a carriage return and a line feed. kCannotSetMode when
// the system refuses.
Status set_binary_stream(std::FILE* file);

// A file name typed at the menu as a host path for the functions here. On Windows the name is
// in the ANSI code page, as the console's narrow input gives it; elsewhere it is used as typed.
std::string host_path_from_typed_name(const std::string& name);

// The last part of a host path, after its last folder separator ('/', and on Windows '\\'
// and a drive's ':' too); the path itself when it has none.
std::string host_base_name(const std::string& path);

// A file read by range: the bytes of an image file as a front end keeps them (a host file, or
// bytes the page was handed), for the layers above, which open no file themselves.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // The file's length in bytes.
  virtual std::uint64_t size() const = 0;
  // Copies into.size() bytes from offset on; a Failure, worded as the commands print it after
  // the image's path and with no reason (ImageReader's reasons are its own), when they do not
  // all arrive. reopen's failures are the same.
  virtual Status read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  // Lets the file go once the image is read whole: only what was read can be read after.
  // (On Windows no file is renamed over one that is open.)
  virtual void close() = 0;
  // Opens the file again, so that encode can copy what it keeps of it (a zip's other
  // members); size() is then the length of the file opened again. encode closes it after.
  virtual Status reopen() = 0;
};

// A regular host file read by range. Its failures to read are worded `cannot read: why`.
class HostFileReader : public FileReader {
 public:
  // Opens the regular file at path without waiting on anything: kCannotOpen (the message is
  // `cannot open: why`) or kNotRegular for a pipe, a folder or a device, refused at once.
  static Result<std::unique_ptr<HostFileReader>> at(const std::string& path);
  std::uint64_t size() const override { return size_; }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  void close() override { file_.reset(); }
  Status reopen() override;

 private:
  HostFileReader(std::string path, RangeFile file);
  std::string path_;
  std::optional<RangeFile> file_;
  std::uint64_t size_ = 0;
};
