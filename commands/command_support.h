// Opening images and writing host files for the one-shot commands. These are being moved into
// commands/image_files.* and commands/host_io.*; everything else that was here has moved to a
// file of its own concern (options, output, name_text, batches, file_choice).
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"
#include "image/image_forms.h"
#include "host/image_lock.h"

// Reads the image at path for a command: the whole image, in any form (image/image_forms.h),
// with BDOS directories recognised; a zip must hold exactly one image. A warning about the
// file (the order its content suggests) is reported on standard error. On failure, error says
// why and the result is false.
bool read_image(const std::string& path, DiskImage& disk, std::string& error);

// The same, keeping the opened file in reader, so that the image can be written back in its
// form (reader.encode) or its form reported.
bool read_image(const std::string& path, ImageReader& reader, DiskImage& disk, std::string& error);

// Takes the lock of the image at path (host/image_lock.h) into lock; false, reported, when the
// image cannot be opened or locked. Then removes the temporary files that interrupted changes
// of the image left beside it, saying how many on standard error.
bool take_image_lock(const std::string& path, ImageLock& lock);

// Locks the image (host/image_lock.h), reads it, lets change() alter it in memory and, when
// change returns 0 and has marked the image unsaved, writes it back through the safe replace
// (a temporary file beside it, synced, renamed over it), then lets the lock go. change reports
// its own failures; failing to read or write is reported here. Returns the exit status: on any
// failure the image on disk is unchanged.
int change_image(const std::string& path, const std::function<int(DiskImage&)>& change);

// The system's text for an error number (errno by default), or "unknown error" for none.
std::string errno_text(int error = errno);

// Writes data as the whole of a host file through the safe replace. Returns none when it is
// written, otherwise why it is not (the file, if it was there, is as it was).
std::optional<std::string> replace_host_file(const std::string& path,
                                             std::span<const std::uint8_t> data);

// Writes a new image to path in the form its name says (image/image_forms.h form_of_name),
// reporting `cannot write the image` on failure; the exit status.
int write_new_image(const std::string& path, const DiskImage& disk);

// Reads the whole image at path for a command on one image, as read_image does; false, with the
// reason reported, when it cannot be read.
bool read_command_image(const std::string& path, DiskImage& disk);

// The host path that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

// Writes a file's data to the host: to standard output (in binary mode) for "-", otherwise
// through the safe replace, keeping an existing file unless replace is set. False, reported as
// `dskutil: IMAGE: NAME: message`, when it is not written.
bool write_host_file(const std::string& image, const FileInfo& file, const std::string& path,
                     std::span<const std::uint8_t> data, bool replace);
// The same in a given form.
int write_new_image(const std::string& path, const DiskImage& disk, const ImageForm& form);

// The form a new image at path takes: its name's, with the layout --form names, if given.
// Throws UsageError for an unknown layout, or img for a name that does not end .img.
ImageForm new_image_form(const std::string& path, const std::string& layout_option);

// Opens the image at path in reader: a zip must hold exactly one image. On failure, error says
// why (naming the members of a zip of several) and the result is false.
bool open_one_image(const std::string& path, ImageReader& reader, std::string& error);

// The text of a zip with several image members, naming them, for a command that takes one.
std::string several_members_text(const std::vector<std::string>& members);
