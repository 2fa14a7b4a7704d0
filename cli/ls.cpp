// ls: the files of images, as text or JSON Lines.
#include "cli/commands.h"

#include "commands/file_listing.h"
#include "cli/image_blocks.h"
#include "commands/json_writer.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "fs/repair.h"

int run_ls(const CommandArgs& args) {
  CommandOptions app("Lists the files of images.", "dskutil ls");
  bool all = false, json = false;
  std::vector<std::string> images;
  app.add_flag("-a,--all", all,
               "add the erased entries, marked erased, or recoverable where undelete can "
               "bring them back");
  bool names = false;
  app.add_flag("--names", names,
               "only the files' names, one a line, as a NAME argument takes them (for scripts "
               "and completion)");
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if (names && json) return app.usage_error("--names and --json are two ways to list; give one");
  if (names) {
    // Nothing but the names: no heading, and the erased entries only with -a.
    return for_each_image(images, ImagePart::kDirectory, [&](const BatchImage& image) {
      if (image.disk == nullptr) return report_unread(image, false);
      std::string text;
      for (const FileInfo& file : directory_summary(*image.disk, all).files)
        text += shown_name(file.name) + "\n";
      print_text(text);
      return true;
    });
  }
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
