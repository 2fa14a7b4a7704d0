// Reading a batch of images one after another.
#include "cli/batches.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/batch_progress.h"
#include "cli/image_files.h"
#include "commands/json_writer.h"
#include "commands/name_text.h"
#include "cli/output.h"
#include "host/host_memory.h"

void each_input_path(const std::function<void(const std::string&)>& visit) {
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

namespace {

// The paths of a batch, "-" replaced by the lines of standard input.
template <typename Visit>
void each_path(const std::vector<std::string>& images, Visit visit) {
  for (const std::string& image : images) {
    if (image != "-") {
      visit(image);
      continue;
    }
    each_input_path(visit);
  }
}

}  // namespace

int for_each_image(const std::vector<std::string>& images, ImagePart part, ReadLayout layout,
                   const std::function<bool(const BatchImage&)>& visit, WholeHardDisk whole) {
  keep_freed_memory_for_reuse();
  bool paths_from_input = std::find(images.begin(), images.end(), "-") != images.end();
  return for_each_image(
      [&](const std::function<void(const std::string&)>& each) { each_path(images, each); },
      paths_from_input ? std::nullopt : std::optional(images.size()), part, layout, visit, whole);
}

int for_each_image(const BatchPaths& paths, std::optional<std::size_t> total, ImagePart part,
                   ReadLayout layout, const std::function<bool(const BatchImage&)>& visit,
                   WholeHardDisk whole) {
  BatchProgress progress(total);
  int status = kExitOk;
  DiskImage disk;
  ImagePartReader reader;
  std::string error;
  auto read_one = [&](const std::string& path, ImageReader& image, std::string label,
                      bool zip_member) {
    Status read = reader.read(image, part, disk);
    if (!read) error = read.failure().message;
    if (read)
      for (const std::string& warning : image.warnings()) report_error(label, "", "warning: " + warning);
    if (!visit(BatchImage{path, read ? &disk : nullptr, error, &image.form(), std::move(label),
                          zip_member}))
      status = kExitFailed;
  };
  // A hard-disk image: one record, each formatted one, or the image as one for the command.
  auto visit_hard_disk = [&](const std::string& path, const HardDiskArgument& argument) {
    Report notes;
    Result<OpenHardDisk*> drive = hard_disk_of_run(argument.file, notes);
    show_report(notes, "");
    if (!drive) {
      error = drive.failure().message;
      if (!visit(BatchImage{path, nullptr, error, nullptr, path})) status = kExitFailed;
      return;
    }
    bool each = argument.record ? *argument.record == kEveryRecord : whole == WholeHardDisk::kEachRecord;
    if (!argument.record && !each) {
      if (!visit(BatchImage{path, nullptr, error, nullptr, path, false, *drive})) status = kExitFailed;
      return;
    }
    auto read_record_of = [&](std::uint32_t record, std::string label, bool heading) {
      error.clear();
      ImageReader image;
      if (layout && *layout != ImageLayout::kPlain)
        error = std::string("a record of a hard-disk image is read in the plain order, not as ") +
                layout_name(*layout);
      else if (Status opened = (*drive)->open_record(image, record); !opened)
        error = opened.failure().message;
      if (error.empty()) {
        read_one(argument.file, image, std::move(label), heading);
        return;
      }
      ImageForm form;
      form.record = record;
      if (!visit(BatchImage{argument.file, nullptr, error, &form, std::move(label), heading}))
        status = kExitFailed;
    };
    if (!each) {
      Result<std::uint32_t> record = (*drive)->record_number(*argument.record);
      if (record) {
        read_record_of(*record, path, false);
      } else {
        error = record.failure().message;
        if (!visit(BatchImage{path, nullptr, error, nullptr, path})) status = kExitFailed;
      }
      return;
    }
    // Each formatted record in turn, one in memory at a time; the list is walked first.
    std::vector<std::uint32_t> formatted;
    Status listed = each_record((*drive)->file(), (*drive)->layout(), 1, (*drive)->layout().records,
                                [&](const RecordEntry& entry) {
                                  if (entry.formatted) formatted.push_back(entry.number);
                                  return true;
                                });
    if (!listed) {
      error = listed.failure().message;
      if (!visit(BatchImage{path, nullptr, error, nullptr, path})) status = kExitFailed;
      return;
    }
    for (std::uint32_t record : formatted)
      read_record_of(record, argument.file + ":" + std::to_string(record), true);
  };
  paths([&](const std::string& path) {
    error.clear();
    // A file of exactly a floppy image's size is one, whatever it holds: most images of a
    // batch cost the one open they are read through, and only the others the look for a hard
    // disk as well.
    Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
    bool floppy_sized = file && (*file)->size() == kImageSize;
    if (std::optional<HardDiskArgument> hard_disk;
        !floppy_sized && (hard_disk = hard_disk_argument(path))) {
      visit_hard_disk(path, *hard_disk);
      progress.image_done();
      return;
    }
    ImageReader image;
    Status opened = open_image_argument(image, path, std::move(file), layout);
    if (!opened) error = opened.failure().message;
    if (!opened && opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers) {
      // Each image member of the zip is an image of the batch, read from the zip as it was
      // opened and parsed once.
      for (std::size_t which = 0; which < image.members().size(); ++which) {
        const std::string& member = image.members()[which];
        error.clear();
        ImageReader one;
        if (layout) one.ask_layout(*layout);
        std::string label = path + ":" + member_form(image.members(), which);
        if (Status opened_one = one.open_member(image, which)) {
          read_one(path, one, std::move(label), true);
        } else {
          error = opened_one.failure().message;
          ImageForm form;
          form.container = ImageContainer::kZip;
          form.member = member;
          if (!visit(BatchImage{path, nullptr, error, &form, std::move(label), true}))
            status = kExitFailed;
        }
      }
    } else if (opened && image.form().member && image_argument(path).member) {
      // One member named as ARCHIVE:MEMBER: the archive is its path, as for each member of
      // a zip listed whole.
      read_one(image_argument(path).file, image, path, false);
    } else if (opened) {
      read_one(path, image, path, false);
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
  show_report(unread_image(image.shown(), image.error, json), "");
  return false;
}
