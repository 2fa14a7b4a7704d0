// What every one-shot command shares: names as typed and shown, options, errors, JSON Lines,
// and reading and changing images.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_info.h"
#include "host/hex_digits.h"
#include "image/disk_image.h"
#include "image/image_forms.h"
#include "host/image_lock.h"

using Json = nlohmann::ordered_json;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // something could not be done to an image or a host file
inline constexpr int kExitUsage = 2;   // the command line is wrong

// A command line that cannot be carried out as written: reported as `dskutil: CMD: message`
// with exit status 2.
struct UsageError {
  std::string message;
};

// Bytes from an image as text: bytes outside 32 to 126, and the backslash, as \xHH.
std::string escape_name(std::span<const std::uint8_t> bytes);

// A NAME argument as bytes: \xHH (either case) stands for one byte. Throws UsageError for a
// malformed escape or a name longer than 10 bytes.
std::string parse_name_argument(std::string_view argument);
// Each of several NAME arguments as bytes, in order.
std::vector<std::string> parse_name_arguments(const std::vector<std::string>& arguments);

// Each command parses its options with a CLI::App named "dskutil COMMAND", for example
//   CLI::App app("Lists the files of images.", "dskutil ls");
// The options of a command over a batch of images (ls, info, check): --json, and the images,
// of which "-" stands for paths read from standard input.
void add_batch_options(CLI::App& app, bool& json, std::vector<std::string>& images);

// Parses a command's options. Returns none when the command is to go on; otherwise the exit
// status (0 after --help, which prints the command's help; 2 after an error, reported).
std::optional<int> parse_options(CLI::App& app, const std::vector<std::string>& args);

// `dskutil: IMAGE: NAME: message` on standard error; the parts that are empty are left out.
void report_error(std::string_view image, std::string_view name, std::string_view message);
void report_usage_error(std::string_view command, std::string_view message);

// One JSON object on one line of standard output. Text that is not UTF-8 (a host path, say)
// is written with the replacement character for its bad bytes.
void print_json_line(const Json& object);

// Reads the image at path for a command: the whole image, in any form (image/image_forms.h),
// with BDOS directories recognised; a zip must hold exactly one image. A warning about the
// file (the order its content suggests) is reported on standard error. On failure, error says
// why and the result is false.
bool read_image(const std::string& path, DiskImage& disk, std::string& error);

// The same, keeping the opened file in reader, so that the image can be written back in its
// form (reader.encode) or its form reported.
bool read_image(const std::string& path, ImageReader& reader, DiskImage& disk, std::string& error);

// What of an image a command needs: ls reads only the directory, info the directory and
// the boot sector, the others the whole image. Bytes not read are zero.
enum class ImagePart { kDirectory, kDirectoryAndBoot, kWhole };

// One image of a batch: its path as given and, when it was read, the image; otherwise the
// reason it could not be.
struct BatchImage {
  const std::string& path;
  DiskImage* disk;  // null when the image could not be read
  const std::string& error;
  const ImageForm* form = nullptr;  // its form, as far as it was known
  // PATH, or PATH:MEMBER for a member of a zip, as text headings and messages show it.
  std::string label = {};
};

// Calls visit for each image in order, one image in memory at a time; an argument "-" stands
// for the paths read from standard input, one a line, and each image member of a zip is an
// image of its own. visit returns false when something
// failed for that image (it reports that itself, the read error included). Returns 1 when any
// image failed, otherwise 0.
int for_each_image(const std::vector<std::string>& images, ImagePart part,
                   const std::function<bool(const BatchImage&)>& visit);

// Reports an image of a batch that could not be read: on standard error, and with --json as
// the image's object too, so that every image has its line. Returns false, for visit.
bool report_unread(const BatchImage& image, bool json);

// The image's label (PATH or PATH:MEMBER), or its path when it has none.
std::string batch_label(const BatchImage& image);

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

// Text for people: whether standard output is a terminal is not asked; nothing the image holds
// is written raw. printf to standard output.
void print_text(std::string_view text);

// The system's text for an error number (errno by default), or "unknown error" for none.
std::string errno_text(int error = errno);

// A NAME argument as messages show it: its bytes escaped as in every output.
std::string shown_argument(const std::string& name);

// A file's name as messages and listings show it: its trailing spaces dropped, its bytes
// escaped as in every output.
std::string shown_name(const DosName& name);

// The in-use files that the names match, each once, in the order the names were given. A name
// that matches nothing is reported as `dskutil: IMAGE: NAME: no such file`; found is false then.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found);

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

// The one in-use file that the name matches. None, reported, when it matches no file, or more
// than one (`only_one` says why that is refused, as in "cat writes one").
std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one);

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

// A zip member's name as output shows it: its bytes escaped as disk names are.
std::string shown_member(const std::string& member);
