// Commands over a batch of images (ls, info, check): each image read in turn, one in memory at
// a time, and an image that cannot be read reported in its place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "commands/batch_image.h"
#include "fs/image_parts.h"
#include "image/disk_image.h"
#include "image/image_forms.h"

// One image of a batch: its path as given and, when it was read, the image; otherwise the
// reason it could not be.
struct BatchImage {
  const std::string& path;
  DiskImage* disk;  // null when the image could not be read
  const std::string& error;
  const ImageForm* form = nullptr;  // its form, as far as it was known
  // PATH, or PATH:MEMBER for a member of a zip, as text headings and messages show it.
  std::string label = {};
  // One of the image members of a zip given whole, or one of the records of a hard-disk image,
  // which text shows under its own heading.
  bool zip_member = false;
  // A hard-disk image named whole, for a command that shows it as one (disk is null).
  OpenHardDisk* hard_disk = nullptr;

  // The image as the commands' library names it in what it reports.
  ShownImage shown() const { return {path, label.empty() ? std::string_view(path) : label, form}; }
};

// How a batch takes a hard-disk image named whole (PATH, not PATH:N): as one image that the
// command shows itself (BatchImage::hard_disk), or as each of its formatted records.
// PATH:* is always each formatted record.
enum class WholeHardDisk { kAsOne, kEachRecord };
// Calls visit for each line of standard input, as the paths an argument "-" stands for: a
// carriage return before a line feed dropped, empty lines skipped.
void each_input_path(const std::function<void(const std::string&)>& visit);

// Calls visit for each image in order, one image in memory at a time; an argument "-" stands
// for the paths read from standard input, one a line, and each image member of a zip is an
// image of its own, as each record of a hard-disk image may be (WholeHardDisk). visit returns
// false when something failed for that image (it reports that itself, the read error
// included). Returns 1 when any image failed, otherwise 0.
int for_each_image(const std::vector<std::string>& images, ImagePart part, ReadLayout layout,
                   const std::function<bool(const BatchImage&)>& visit,
                   WholeHardDisk whole = WholeHardDisk::kEachRecord);

// The paths of a batch, handed one after another to the function it is given.
using BatchPaths = std::function<void(const std::function<void(const std::string&)>&)>;

// for_each_image over the paths that `paths` gives (each as an argument of the other form is
// taken, "-" not read as standard input), with `total` the number of them when it is known
// before the batch starts, for the progress line.
int for_each_image(const BatchPaths& paths, std::optional<std::size_t> total, ImagePart part,
                   ReadLayout layout, const std::function<bool(const BatchImage&)>& visit,
                   WholeHardDisk whole = WholeHardDisk::kEachRecord);

// Reports an image of a batch that could not be read: on standard error, and with --json as
// the image's object too, so that every image has its line. Returns false, for visit.
bool report_unread(const BatchImage& image, bool json);

// The image's label (PATH or PATH:MEMBER), or its path when it has none.
std::string batch_label(const BatchImage& image);
