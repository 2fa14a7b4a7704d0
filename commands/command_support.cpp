// Opening images and writing host files for the one-shot commands (being moved into
// image_files.cpp and host_io.cpp).
#include "commands/command_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/name_text.h"
#include "commands/options.h"
#include "commands/output.h"
#include "fs/names.h"
#include "host/host_file.h"
#include "host/image_lock.h"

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

std::string errno_text(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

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

namespace {

bool write_standard_output(std::span<const std::uint8_t> data) {
  return write_output_bytes(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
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
