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
                   const std::function<bool(const BatchImage&)>& visit) {
  keep_freed_memory_for_reuse();
  bool paths_from_input = std::find(images.begin(), images.end(), "-") != images.end();
  return for_each_image(
      [&](const std::function<void(const std::string&)>& each) { each_path(images, each); },
      paths_from_input ? std::nullopt : std::optional(images.size()), part, layout, visit);
}

int for_each_image(const BatchPaths& paths, std::optional<std::size_t> total, ImagePart part,
                   ReadLayout layout, const std::function<bool(const BatchImage&)>& visit) {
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
  paths([&](const std::string& path) {
    error.clear();
    ImageReader image;
    Status opened = open_image_argument(image, path, layout);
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
