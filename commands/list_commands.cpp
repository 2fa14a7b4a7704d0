// ls and info: the directory and the disk as a whole.
#include "commands/commands.h"

#include "commands/command_support.h"
#include "commands/file_listing.h"
#include "commands/json_writer.h"
#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "fs/repair.h"

namespace {

// Whether each image's text is headed by its path: when more than one may be shown.
bool heads_blocks(const std::vector<std::string>& images) {
  return images.size() > 1 || std::ranges::find(images, "-") != images.end();
}

// Calls show for each image that could be read, with the text of several images in blocks
// headed by their paths and separated by a blank line.
int each_image(const std::vector<std::string>& images, ImagePart part, bool json,
               const std::function<void(const BatchImage&, DiskImage&)>& show) {
  bool headed = !json && heads_blocks(images);
  bool first = true;
  return for_each_image(images, part, [&](const BatchImage& image) {
    if (image.disk == nullptr) return report_unread(image, json);
    // A zip of several images shows each under its heading PATH:MEMBER.
    bool member = image.form != nullptr && image.form->member && batch_label(image) != image.path;
    if (headed || (!json && member))
      print_text((first ? "" : "\n") + printable_path(batch_label(image)) + ":\n");
    first = false;
    show(image, *image.disk);
    return true;
  });
}

}  // namespace

int run_ls(const CommandArgs& args) {
  CLI::App app("Lists the files of images.", "dskutil ls");
  bool all = false, json = false;
  std::vector<std::string> images;
  app.add_flag("-a,--all", all,
               "add the erased entries, marked erased, or recoverable where undelete can "
               "bring them back");
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Whether an erased entry can be brought back depends on its chain: -a reads whole images.
  ImagePart part = all ? ImagePart::kWhole : ImagePart::kDirectory;
  JsonWriter line;  // each image's JSON line, its room kept from image to image
  return each_image(images, part, json, [&](const BatchImage& image, DiskImage& disk) {
    auto [info, files] = directory_summary(disk, all);
    std::vector<int> owners = all ? sector_owners(disk) : std::vector<int>{};
    for (FileInfo& file : files)
      if (file.erased) file.recoverable = !undelete_refusal(disk, file.index, owners);
    if (!json) {
      print_text(listing_text(info, files, all));
      return;
    }
    line.clear();
    write_listing_json(line, image.path, info, files, all, image.form);
    write_json_line(line);
  });
}

int run_info(const CommandArgs& args) {
  CLI::App app("Shows each image as a whole: its system, label, room and boot sector.",
               "dskutil info");
  bool json = false;
  std::vector<std::string> images;
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  JsonWriter line;
  return each_image(images, ImagePart::kDirectoryAndBoot, json, [&](const BatchImage& image,
                                                                     DiskImage& disk) {
    DiskInfo info = disk_info(disk);
    if (!json) {
      print_text(info_text(info, image.form));
      return;
    }
    line.clear();
    write_info_json(line, image.path, info, image.form);
    write_json_line(line);
  });
}
