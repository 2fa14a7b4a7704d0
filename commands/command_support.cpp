// The parts shared by the one-shot commands.
#include "commands/command_support.h"

#include <algorithm>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/batch_progress.h"
#include "commands/image_parts.h"
#include "commands/json_writer.h"
#include "fs/names.h"
#include "host/host_file.h"
#include "host/image_lock.h"
#include "host/hex_digits.h"

namespace {

// Carries a command from its arguments to its output: options are parsed, name arguments decoded,
// each image of a batch opened and passed to a visitor, and files looked up by name. A bad name
// argument is thrown as UsageError, while an image that cannot be read still reaches the visitor,
// with a null disk and an error text, so the batch goes on. Messages go to standard error and
// results to standard output. The images of a batch share one disk buffer, which the next read
// reuses.
constexpr std::size_t kMostNameBytes = 10;

}  // namespace

// Bytes 32 to 126 stay as they are and others become \xHH: a line feed gives \x0A. The backslash
// is escaped too, as \x5C, so that parse_name_argument can read the text back without doubt.
std::string escape_name(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (byte >= 32 && byte <= 126 && byte != '\\') {
      text.push_back(static_cast<char>(byte));
    } else {
      text += "\\x";
      text.push_back(kUpperHexDigits[byte >> 4]);
      text.push_back(kUpperHexDigits[byte & 15]);
    }
  }
  return text;
}

// The reverse of escape_name: "A\x42" gives "AB". The result is raw bytes and can hold a zero.
std::string parse_name_argument(std::string_view argument) {
  std::string bytes;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '\\') {
      bytes.push_back(argument[i]);
      continue;
    }
    // The length is tested first, so the three characters after the backslash exist before they
    // are read. A text that ends in "\x4" is refused.
    bool escape = i + 3 < argument.size() && (argument[i + 1] == 'x' || argument[i + 1] == 'X');
    int high = escape ? hex_value(argument[i + 2]) : -1;
    int low = escape ? hex_value(argument[i + 3]) : -1;
    if (high < 0 || low < 0)
      throw UsageError{"'" + std::string(argument) +
                       "': a backslash in a name starts an escape \\xHH"};
    bytes.push_back(static_cast<char>(high * 16 + low));
    // Skips the x and both digits; the loop's own step passes the backslash.
    i += 3;
  }
  // Counted after decoding: ten escapes are 40 characters but still a name of 10 bytes.
  if (bytes.size() > kMostNameBytes)
    throw UsageError{"'" + std::string(argument) + "': a name has at most 10 bytes"};
  return bytes;
}

std::vector<std::string> parse_name_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) names.push_back(parse_name_argument(argument));
  return names;
}

// CLI11 keeps references to json and images and fills them during the parse, so both must live
// until then.
void add_batch_options(CLI::App& app, bool& json, std::vector<std::string>& images) {
  app.add_flag("--json", json, "one JSON object per image (JSON Lines)");
  app.add_option("IMAGE", images, "the images; - reads their paths from standard input")
      ->required();
}

// Returns nullopt when the command should go on, otherwise the exit status to end with.
std::optional<int> parse_options(CLI::App& app, const std::vector<std::string>& args) {
  // CLI11 takes a vector of arguments last one first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // An argument such as /tmp/a.dsk is a path on every system, never an option written the
  // Windows way.
  app.allow_windows_style_options(false);
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    std::string name = app.get_name();
    // "dskutil grep" gives "grep". Without a space, find returns npos, and adding 1 wraps to 0,
    // which keeps the whole name.
    report_usage_error(name.substr(name.find(' ') + 1), error.what());
    return kExitUsage;
  }
  // The positional arguments are in the command's variables now: app lets go of its copies,
  // which for a batch are thousands of paths. Options keep theirs, which count() asks about.
  for (CLI::Option* option : app.get_options())
    if (!option->nonpositional()) option->clear();
  return std::nullopt;
}

// An empty image or name is left out with its colon. The line is put together first and written
// with a single call.
void report_error(std::string_view image, std::string_view name, std::string_view message) {
  std::string line = "dskutil: ";
  if (!image.empty()) line.append(image).append(": ");
  if (!name.empty()) line.append(name).append(": ");
  line.append(message).append("\n");
  // Standard output is flushed first so that results printed before the error also appear before
  // it.
  std::fflush(stdout);
  before_error_output();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void report_usage_error(std::string_view command, std::string_view message) {
  // The command takes the place of the image at the front of the message.
  report_error(command, "", message);
  std::fprintf(stderr, "Try 'dskutil help %.*s'.\n", static_cast<int>(command.size()),
               command.data());
}

void print_json_line(const Json& object) {
  JsonWriter line;
  line.value(object);
  write_json_line(line);
}

void print_text(std::string_view text) {
  before_standard_output();
  // Written by length, so a zero byte does not end the text, and no line feed is added.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

namespace {

// The paths of a batch, "-" replaced by the lines of standard input (a carriage return
// before a line feed dropped, empty lines skipped).
template <typename Visit>
void each_path(const std::vector<std::string>& images, Visit visit) {
  for (const std::string& image : images) {
    if (image != "-") {
      visit(image);
      continue;
    }
    std::string line;
    // An int, since a char could not tell EOF from the byte 0xFF.
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) visit(line);
      line.clear();
    }
    // The last line may lack its line feed and still counts.
    if (!line.empty()) visit(line);
  }
}

}  // namespace

// Visits the images in order and does not stop at a failure: one visit that returns false makes
// the final status kExitFailed. The disk, error and form in a BatchImage are borrowed, so a
// visitor must not keep them after it returns.
int for_each_image(const std::vector<std::string>& images, ImagePart part,
                   const std::function<bool(const BatchImage&)>& visit) {
  // Paths from standard input are visited as they arrive, so their number is not known and the
  // progress gets no total.
  bool paths_from_input = std::find(images.begin(), images.end(), "-") != images.end();
  BatchProgress progress(paths_from_input ? std::nullopt : std::optional(images.size()));
  int status = kExitOk;
  DiskImage disk;
  ImagePartReader reader;
  std::string error;
  auto read_one = [&](const std::string& path, ImageReader& image, std::string label) {
    bool read = reader.read(image, part, disk, error);
    if (read)
      for (const std::string& warning : image.warnings()) report_error(label, "", "warning: " + warning);
    if (!visit(BatchImage{path, read ? &disk : nullptr, error, &image.form(), std::move(label)}))
      status = kExitFailed;
  };
  each_path(images, [&](const std::string& path) {
    // The error text is shared by the whole batch; without this an image would carry the message
    // of an earlier one.
    error.clear();
    ImageReader image;
    // Opened without naming a member, a zip with several images fails with kSeveralMembers, and
    // the branch below opens them one by one.
    Status opened = open_image_file(image, path, std::nullopt);
    if (!opened) error = opened.failure().message;
    if (!opened && opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers) {
      // Each image member of the zip is an image of the batch.
      for (const std::string& member : image.members()) {
        error.clear();
        ImageReader one;
        // A member's label is the zip's path, a colon and the member, while path stays that of the
        // zip.
        std::string label = path + ":" + shown_member(member);
        if (Status opened_one = open_image_file(one, path, member)) {
          read_one(path, one, std::move(label));
        } else {
          error = opened_one.failure().message;
          // Filled in by hand so that the visitor can still tell which member could not be opened.
          ImageForm form;
          form.container = ImageContainer::kZip;
          form.member = member;
          if (!visit(BatchImage{path, nullptr, error, &form, std::move(label)})) status = kExitFailed;
        }
      }
    } else if (opened) {
      read_one(path, image, path);
    } else {
      if (!visit(BatchImage{path, nullptr, error, &image.form(), path})) status = kExitFailed;
    }
    // One step for each path, however many members it held, to agree with the total taken from
    // images.size().
    progress.image_done();
  });
  return status;
}

std::string batch_label(const BatchImage& image) {
  return image.label.empty() ? image.path : image.label;
}

// Returns false so that a visitor can return this call directly and have the batch marked as
// failed. With json set, the error is also printed as an object on standard output.
bool report_unread(const BatchImage& image, bool json) {
  report_error(batch_label(image), "", image.error);
  if (json) {
    Json line{{"image", image.path}};
    if (image.form != nullptr && image.form->member) line["member"] = shown_member(*image.form->member);
    line["error"] = image.error;
    print_json_line(line);
  }
  return false;
}

std::string shown_argument(const std::string& name) {
  return escape_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

std::string shown_name(const DosName& name) { return escape_name(trimmed_name(name)); }

// Files come in the order of the names asked for, and one that two names match is taken once, by
// its directory index. A name without a match is reported and clears found, but the files of the
// other names are still returned.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found) {
  std::vector<FileInfo> files;
  std::set<int> taken;
  found = true;
  for (const std::string& name : names) {
    std::vector<FileInfo> matches = find_files(disk, name);
    if (matches.empty()) {
      report_error(image, shown_argument(name), "no such file");
      found = false;
    }
    for (FileInfo& file : matches)
      if (taken.insert(file.index).second) files.push_back(std::move(file));
  }
  return files;
}

std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one) {
  bool found = true;
  std::vector<FileInfo> files = matching_files(disk, image, {name}, found);
  // With a single name, found means at least one match, so files[0] below exists.
  if (!found) return std::nullopt;
  if (files.size() > 1) {
    report_error(image, shown_argument(name),
                 "matches " + std::to_string(files.size()) + " files; " + std::string(only_one));
    return std::nullopt;
  }
  return std::move(files[0]);
}

