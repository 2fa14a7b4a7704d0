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
#include "commands/host_io.h"
#include "commands/image_files.h"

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

// Text for people: whether standard output is a terminal is not asked; nothing the image holds
// is written raw. printf to standard output.
void print_text(std::string_view text);

// A NAME argument as messages show it: its bytes escaped as in every output.
std::string shown_argument(const std::string& name);

// A file's name as messages and listings show it: its trailing spaces dropped, its bytes
// escaped as in every output.
std::string shown_name(const DosName& name);

// The in-use files that the names match, each once, in the order the names were given. A name
// that matches nothing is reported as `dskutil: IMAGE: NAME: no such file`; found is false then.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found);

// The one in-use file that the name matches. None, reported, when it matches no file, or more
// than one (`only_one` says why that is refused, as in "cat writes one").
std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one);

