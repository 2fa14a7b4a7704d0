// File-system operations that differ between host systems; used only by host_file.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "host/host_file.h"

// What every temporary file this program makes has in its name, after the target's name and a
// dot, so that the clean-up after an interrupted change never takes another program's file
// (or a user's .IMAGE.backup) for one of its own.
inline constexpr char kTemporaryMarker[] = "dskutil-";

enum class TargetKind {
  kMissing,   // no file yet: created beside its folder's other files
  kRegular,   // an existing regular file that may be written: replaced whole
  kSpecial,   // a device, FIFO or the like: written in place
  kRefused,   // cannot be written: a folder, no write permission, a broken path
};

struct WriteTarget {
  TargetKind kind = TargetKind::kRefused;
  std::string path;  // with symbolic links followed
};

// What writing to path would do.
// What writing to path would do; with follow false a symbolic link at path is a file to be
// made in its place (kMissing), whatever it names.
WriteTarget examine_write_target(const std::string& path, bool follow);

// How walking down from a folder went.
enum class WalkOutcome {
  kOpened,  // the last folder is held
  kLink,    // a part is a symbolic link
  kFailed,  // a part cannot be opened or made, errno says why
};

// A folder reached by walking down: held open where the system can (`handle`), or known by its
// path; `prefix` is what goes before a name in it to make the name the platform functions
// below take ("" for a held folder, the folder's path and a separator otherwise).
struct HeldFolder {
  std::intptr_t handle = kNoFolder;
  std::string prefix;
};

// Opens the folder base, its links followed, then each of parts below it without following a
// link on any of them, making each missing one when make is set. `stopped` is the index of the
// part that is a link or failed.
WalkOutcome walk_folders(const std::string& base, std::span<const std::string> parts, bool make,
                         HeldFolder& held, std::size_t& stopped);

// Lets go of a folder that walk_folders opened (nothing for kNoFolder).
void release_folder(std::intptr_t folder);

// What writing to name in folder would do, no link followed: a link there is kMissing, a file
// to be made in its place; a FIFO or device is kSpecial.
WriteTarget examine_target_in(std::intptr_t folder, const std::string& name);

// As create_temporary_beside, for a target named in folder; temporary_name is named in folder
// too.
std::FILE* create_temporary_in(std::intptr_t folder, const std::string& target, bool target_exists,
                               std::string& temporary_name);

// As replace_file and remove_file, for names in folder (kNoFolder: paths).
bool replace_file_in(std::intptr_t folder, const std::string& from, const std::string& to);
void remove_file_in(std::intptr_t folder, const std::string& name);

// Whether anything, a link included, is at name in folder.
bool exists_in(std::intptr_t folder, const std::string& name);

// Creates a new, empty temporary file in the folder of target, with the permission bits that
// target has (or that a new file would get), and opens it for binary writing. Returns nullptr
// when no file can be created there.
std::FILE* create_temporary_beside(const std::string& target, bool target_exists,
                                   std::string& temporary_path);

// Makes the written data durable.
bool sync_file(std::FILE* file);

// Puts from over to, replacing to.
bool replace_file(const std::string& from, const std::string& to);

void remove_file(const std::string& path);

// Whether c separates folders in a path ('/', and on Windows '\\' too).
bool is_folder_separator(char c);
// Whether path names a folder, its links followed.
bool is_folder(const std::string& path);
// Makes one folder, whose parent exists; false, with errno, when it cannot be made.
bool make_folder(const std::string& path);

// Opens a regular file for reads by range without blocking on anything else, and gives its
// length: the system's handle, or -1 when it cannot be opened, with not_regular set when the
// path names something that is not a regular file (a FIFO, a device, a folder).
std::intptr_t open_range_file(const std::string& path, bool& not_regular, std::uint64_t& length);
// Lets go of a handle of open_range_file.
void close_range_file(std::intptr_t file);

// Opens a regular file for binary reading without blocking on anything else. nullptr when it
// cannot be opened, with not_regular set when the path names something that is not a regular
// file (a FIFO, a device, a folder).
std::FILE* open_regular_for_reading(const std::string& path, bool& not_regular);

// Opens a file for binary reading without waiting on it (a FIFO with no writer opens at once);
// whatever can be opened is, a FIFO, a device or a folder too. Reads from it then wait as any
// read does. nullptr, with errno, when it cannot be opened.
std::FILE* open_without_waiting(const std::string& path);

// Opens a file for binary reading or writing, in place.
std::FILE* open_binary(const std::string& path, bool for_writing);

// The length of a regular file; false for anything else.
bool regular_file_length(std::FILE* file, std::uint64_t& length);

class ImageLock;

// What taking an image's lock came to.
enum class LockOutcome : int {
  kLocked,      // held until the ImageLock is destroyed
  kNotNeeded,   // not a regular file (a device, a folder): nothing to hold
  kCannotOpen,  // errno says why
  kCannotLock,  // errno says why
};

// Takes the lock of lock_image_file (host/image_lock.h), leaving errno set on failure.
LockOutcome take_image_file_lock(const std::string& path, ImageLock& lock);

// Reads exactly size bytes from offset on, leaving the file's own position as it is wherever
// the system allows; false when fewer arrive.
bool read_at(std::intptr_t file, std::uint64_t offset, std::uint8_t* data, std::size_t size);

// Reads all of each piece in turn from where the file stands, which nothing has read through
// the stream yet; false when fewer bytes arrive.
bool read_pieces(std::FILE* file, std::span<const std::span<std::uint8_t>> pieces);
