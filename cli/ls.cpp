// ls: the shell's command line of ls, over a batch of images, or over the files of one.
#include "cli/commands.h"

#include <algorithm>

#include "cli/image_blocks.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_list.h"
#include "commands/ls.h"
#include "host/host_folder.h"

namespace {

// Whether an argument after the first is an image of the batch: "-", or a regular host file
// (a zip's, for ARCHIVE:MEMBER). When none is, each is a PATH inside the first image: a
// pattern, a disk's file name or a folder's.
bool names_an_image(const std::string& argument) {
  return argument == "-" ||
         host_path_kind(image_argument(argument).file) == HostEntryKind::kRegular;
}

}  // namespace

int run_ls(const CommandArgs& args) {
  CommandOptions app("Lists the files of images, or the files that PATHs name in one.",
                     "dskutil ls");
  LsOptions options;
  std::vector<std::string> images;
  app.add_flag("-a,--all", options.all,
               "add the erased entries, marked erased, or recoverable where undelete can "
               "bring them back");
  app.add_flag("--names", options.names,
               "only the files' paths, one a line, as a NAME argument takes them (for scripts "
               "and completion)");
  app.add_flag("--json", options.json, "one JSON object per image (JSON Lines)");
  app.add_read_form();
  app.add_option("IMAGE", images,
                 "the images (- reads their paths from standard input), or one image and PATHs "
                 "in it")
      ->required();
  app.footer("FLAGS: H hidden, P protected, C saved compressed by MasterDos's BASIC (its "
             "LENGTH is the length in memory, and every reader decodes it).\n\n"
             "ls IMAGE PATH... lists the files the PATHs name (DIR/NAME, * and ?, \\xHH; a\n"
             "directory named as it is stands for its files). When no argument after the\n"
             "first is a host file, they are PATHs in the first; otherwise each is an image.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if (images.size() > 1 && images[0] != "-" &&
      std::none_of(images.begin() + 1, images.end(), names_an_image)) {
    options.paths.assign(images.begin() + 1, images.end());
    images.resize(1);
  }
  if (Status checked = check_ls_options(options); !checked)
    return app.usage_error(checked.failure().message);
  ImagePart part = ls_reads_whole_image(options) ? ImagePart::kWhole : ImagePart::kDirectory;
  if (options.names) {
    // Nothing but the names: no heading.
    return for_each_image(
        images, part, app.read_layout(),
        [&](const BatchImage& image) {
          if (image.hard_disk != nullptr) {
            std::string why = name_a_record_text(image.path, image.hard_disk->layout());
            return report_unread(BatchImage{image.path, nullptr, why, nullptr, image.label}, false);
          }
          if (image.disk == nullptr) return report_unread(image, false);
          return show_report(command_ls(*image.disk, image.shown(), options), "ls") == kExitOk;
        },
        WholeHardDisk::kAsOne);
  }
  auto show_hard_disk = [&](const BatchImage& image, OpenHardDisk& hard_disk) {
    // Each record's row shown as soon as it is made.
    return command_ls_hard_disk(hard_disk.shared_file(), hard_disk.layout(), image.path,
                                options.json,
                                [](const Report& piece) { show_report(piece, "ls"); }) ==
           Outcome::kDone;
  };
  if (options.json && options.paths.empty()) {
    // One line an image, each written through the same writer and shown from it.
    write_standard_output_in_large_blocks();
    JsonWriter line;
    return each_image(
        images, part, app.read_layout(), true,
        [&](const BatchImage& image, DiskImage& disk) {
          write_ls_line(line, disk, image.shown(), options);
          print_text(line.text());
        },
        show_hard_disk);
  }
  int status = kExitOk;
  int shown = each_image(
      images, part, app.read_layout(), options.json,
      [&](const BatchImage& image, DiskImage& disk) {
        if (show_report(command_ls(disk, image.shown(), options), "ls") != kExitOk)
          status = kExitFailed;
      },
      show_hard_disk);
  return shown != kExitOk ? shown : status;
}
