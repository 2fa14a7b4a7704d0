// info: the shell's command line of info, over a batch of images.
#include "cli/commands.h"

#include "cli/image_blocks.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_list.h"
#include "commands/info.h"

// Parses the batch's options, then gives each_image two callbacks, one for an image read as a disk
// and one for a hard disk, and returns its status. It asks for the directory tracks and the boot
// sector, not the whole image.
int run_info(const CommandArgs& args) {
  CommandOptions app("Shows each image as a whole: its system, label, room and boot sector.",
                     "dskutil info");
  bool json = false;
  std::vector<std::string> images;
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return each_image(
      images, ImagePart::kDirectoryAndBoot, app.read_layout(), json,
      [&](const BatchImage& image, DiskImage& disk) {
        show_report(command_info(disk, image.shown(), json), "info");
      },
      [&](const BatchImage& image, OpenHardDisk& hard_disk) {
        // The callback answers with a bool, so the exit status is compared: true only for kExitOk.
        return show_report(command_info_hard_disk(hard_disk.file(), hard_disk.layout(),
                                                  image.path, json),
                           "info") == kExitOk;
      });
}
