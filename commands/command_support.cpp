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

constexpr std::size_t kMostNameBytes = 10;

}  // namespace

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

std::string parse_name_argument(std::string_view argument) {
  std::string bytes;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    if (argument[i] != '\\') {
      bytes.push_back(argument[i]);
      continue;
    }
    bool escape = i + 3 < argument.size() && (argument[i + 1] == 'x' || argument[i + 1] == 'X');
    int high = escape ? hex_value(argument[i + 2]) : -1;
    int low = escape ? hex_value(argument[i + 3]) : -1;
    if (high < 0 || low < 0)
      throw UsageError{"'" + std::string(argument) +
                       "': a backslash in a name starts an escape \\xHH"};
    bytes.push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  if (bytes.size() > kMostNameBytes)
    throw UsageError{"'" + std::string(argument) + "': a name has at most 10 bytes"};
  return bytes;
}

std::vector<std::string> parse_name_arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (const std::string& argument : arguments) names.push_back(parse_name_argument(argument));
  return names;
}

void add_batch_options(CLI::App& app, bool& json, std::vector<std::string>& images) {
  app.add_flag("--json", json, "one JSON object per image (JSON Lines)");
  app.add_option("IMAGE", images, "the images; - reads their paths from standard input")
      ->required();
}

std::optional<int> parse_options(CLI::App& app, const std::vector<std::string>& args) {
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
    report_usage_error(name.substr(name.find(' ') + 1), error.what());
    return kExitUsage;
  }
  // The positional arguments are in the command's variables now: app lets go of its copies,
  // which for a batch are thousands of paths. Options keep theirs, which count() asks about.
  for (CLI::Option* option : app.get_options())
    if (!option->nonpositional()) option->clear();
  return std::nullopt;
}

void report_error(std::string_view image, std::string_view name, std::string_view message) {
  std::string line = "dskutil: ";
  if (!image.empty()) line.append(image).append(": ");
  if (!name.empty()) line.append(name).append(": ");
  line.append(message).append("\n");
  std::fflush(stdout);
  before_error_output();
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void report_usage_error(std::string_view command, std::string_view message) {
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
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string shown_member(const std::string& member) { return shown_argument(member); }

std::string several_members_text(const std::vector<std::string>& members) {
  std::string text = "the zip holds " + std::to_string(members.size()) + " disk images (";
  for (std::size_t i = 0; i < members.size(); ++i)
    text += (i > 0 ? ", " : "") + shown_member(members[i]);
  return text + "); this command takes a zip of one";
}

bool open_one_image(const std::string& path, ImageReader& reader, std::string& error) {
  switch (reader.open(path, std::nullopt, error)) {
    case OpenOutcome::kFailed:
      return false;
    case OpenOutcome::kSeveralMembers:
      error = several_members_text(reader.members());
      return false;
    case OpenOutcome::kOpened:
      break;
  }
  return true;
}

bool read_image(const std::string& path, ImageReader& reader, DiskImage& disk,
                std::string& error) {
  if (!open_one_image(path, reader, error)) return false;
  if (!disk.bytes && !allocate_image(disk)) {
    error = "not enough memory for an image";
    return false;
  }
  if (!reader.read_whole(image_bytes(disk), error)) return false;
  for (const std::string& warning : reader.warnings()) report_error(path, "", "warning: " + warning);
  disk.loaded = true;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  return true;
}

bool read_image(const std::string& path, DiskImage& disk, std::string& error) {
  ImageReader reader;
  return read_image(path, reader, disk, error);
}

bool take_image_lock(const std::string& path, ImageLock& lock) {
  errno = 0;
  switch (lock_image_file(path, lock)) {
    case LockOutcome::kCannotOpen:
      report_error(path, "", "cannot open: " + errno_text(errno));
      return false;
    case LockOutcome::kCannotLock:
      report_error(path, "", "cannot lock the image: " + errno_text(errno));
      return false;
    case LockOutcome::kLocked:
    case LockOutcome::kNotNeeded:
      break;
  }
  if (int removed = remove_stale_temporary_files(path, lock))
    report_error(path, "", stale_temporary_files_note(removed));
  return true;
}

int change_image(const std::string& path, const std::function<int(DiskImage&)>& change) {
  // Held from before the read until the new image is in place, so that a change made by
  // another command at the same time comes wholly before or wholly after this one.
  ImageLock lock;
  if (!take_image_lock(path, lock)) return kExitFailed;
  DiskImage disk;
  ImageReader reader;
  std::string error;
  if (!read_image(path, reader, disk, error)) {
    report_error(path, "", error);
    return kExitFailed;
  }
  int status = change(disk);
  if (status != kExitOk || !disk.unsaved) return status;
  // Written back in the form it came in: only its sectors' data is new.
  std::optional<std::vector<std::uint8_t>> file = reader.encode(image_bytes(disk), error);
  if (!file) {
    report_error(path, "", error + "; the image is left as it was");
    return kExitFailed;
  }
  if (std::optional<std::string> failure = replace_host_file(path, *file)) {
    report_error(path, "", "cannot write the image: " + *failure + "; it is left as it was");
    return kExitFailed;
  }
  return kExitOk;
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
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) visit(line);
      line.clear();
    }
    if (!line.empty()) visit(line);
  }
}

}  // namespace

int for_each_image(const std::vector<std::string>& images, ImagePart part,
                   const std::function<bool(const BatchImage&)>& visit) {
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
    error.clear();
    ImageReader image;
    OpenOutcome outcome = image.open(path, std::nullopt, error);
    if (outcome == OpenOutcome::kSeveralMembers) {
      // Each image member of the zip is an image of the batch.
      for (const std::string& member : image.members()) {
        error.clear();
        ImageReader one;
        std::string label = path + ":" + shown_member(member);
        if (one.open(path, member, error) == OpenOutcome::kOpened) {
          read_one(path, one, std::move(label));
        } else {
          ImageForm form;
          form.container = ImageContainer::kZip;
          form.member = member;
          if (!visit(BatchImage{path, nullptr, error, &form, std::move(label)})) status = kExitFailed;
        }
      }
    } else if (outcome == OpenOutcome::kOpened) {
      read_one(path, image, path);
    } else {
      if (!visit(BatchImage{path, nullptr, error, &image.form(), path})) status = kExitFailed;
    }
    progress.image_done();
  });
  return status;
}

std::string batch_label(const BatchImage& image) {
  return image.label.empty() ? image.path : image.label;
}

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

std::string errno_text(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

std::string shown_argument(const std::string& name) {
  return escape_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

std::string shown_name(const DosName& name) { return escape_name(trimmed_name(name)); }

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

std::optional<std::string> replace_host_file(const std::string& path,
                                             std::span<const std::uint8_t> data) {
  errno = 0;
  OutputRefusal refusal;
  std::optional<OutputFile> output = open_output_file(path, &refusal);
  if (!output && refusal == OutputRefusal::kNoTemporary)
    return "no temporary file can be made beside it (" + errno_text() + ")";
  if (!output || !commit_output_file(*output, data)) return errno_text();
  return std::nullopt;
}

int write_new_image(const std::string& path, const DiskImage& disk) {
  return write_new_image(path, disk, form_of_name(path));
}

ImageForm new_image_form(const std::string& path, const std::string& layout_option) {
  ImageForm form = form_of_name(path);
  if (layout_option.empty()) return form;
  std::optional<ImageLayout> layout = layout_named(layout_option);
  if (!layout)
    throw UsageError{"--form '" + layout_option + "': a form is plain, img, sad, edsk or dsk"};
  std::string inner = form.member.value_or(host_base_name(path));
  if (*layout == ImageLayout::kSideMajor && !names_side_major(inner))
    throw UsageError{"--form img: the name does not end .img, so the image would read back in "
                     "the plain order"};
  if (*layout == ImageLayout::kPlain && names_side_major(inner))
    throw UsageError{"--form " + layout_option + ": a name ending .img is read side-major"};
  form.layout = *layout;
  return form;
}

int write_new_image(const std::string& path, const DiskImage& disk, const ImageForm& form) {
  std::vector<std::uint8_t> file = encode_new_image(image_bytes(disk), form, path);
  if (std::optional<std::string> failure = replace_host_file(path, file)) {
    report_error(path, "", "cannot write the image: " + *failure);
    return kExitFailed;
  }
  return kExitOk;
}

bool read_command_image(const std::string& path, DiskImage& disk) {
  std::string error;
  if (read_image(path, disk, error)) return true;
  report_error(path, "", error);
  return false;
}

std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one) {
  bool found = true;
  std::vector<FileInfo> files = matching_files(disk, image, {name}, found);
  if (!found) return std::nullopt;
  if (files.size() > 1) {
    report_error(image, shown_argument(name),
                 "matches " + std::to_string(files.size()) + " files; " + std::string(only_one));
    return std::nullopt;
  }
  return std::move(files[0]);
}

namespace {

bool write_standard_output(std::span<const std::uint8_t> data) {
  std::fflush(stdout);
  errno = 0;
  if (!set_binary_stream(stdout)) return false;
  bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
  return written && std::fflush(stdout) == 0;
}

}  // namespace

bool write_host_file(const std::string& image, const FileInfo& file, const std::string& path,
                     std::span<const std::uint8_t> data, bool replace) {
  if (path == kStandardOutput) {
    if (write_standard_output(data)) return true;
    report_error(image, shown_name(file.name), "cannot write to standard output: " + errno_text());
    return false;
  }
  if (!replace && host_path_exists(path)) {
    report_error(image, shown_name(file.name), "'" + path + "' exists; -f replaces it");
    return false;
  }
  if (std::optional<std::string> failure = replace_host_file(path, data)) {
    report_error(image, shown_name(file.name), "cannot write '" + path + "': " + *failure);
    return false;
  }
  return true;
}
