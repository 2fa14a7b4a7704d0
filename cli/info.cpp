// info: each image as a whole, as text or JSON Lines.
#include "cli/commands.h"

#include "commands/file_listing.h"
#include "cli/image_blocks.h"
#include "commands/json_writer.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/disk_info.h"

int run_info(const CommandArgs& args) {
  CommandOptions app("Shows each image as a whole: its system, label, room and boot sector.",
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
