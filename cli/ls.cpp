// ls: the shell's command line of ls, over a batch of images.
#include "cli/commands.h"

#include "cli/image_blocks.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_list.h"
#include "commands/ls.h"

int run_ls(const CommandArgs& args) {
  CommandOptions app("Lists the files of images.", "dskutil ls");
  LsOptions options;
  std::vector<std::string> images;
  app.add_flag("-a,--all", options.all,
               "add the erased entries, marked erased, or recoverable where undelete can "
               "bring them back");
  app.add_flag("--names", options.names,
               "only the files' names, one a line, as a NAME argument takes them (for scripts "
               "and completion)");
  add_batch_options(app, options.json, images);
  app.footer("FLAGS: H hidden, P protected, C saved compressed by MasterDos's BASIC (its "
             "LENGTH is the length in memory, and every reader decodes it).");
  if (std::optional<int> status = parse_options(app, args)) return *status;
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
  return each_image(
      images, part, app.read_layout(), options.json,
      [&](const BatchImage& image, DiskImage& disk) {
        show_report(command_ls(disk, image.shown(), options), "ls");
      },
      [&](const BatchImage& image, OpenHardDisk& hard_disk) {
        // Each record's row shown as soon as it is made.
        return command_ls_hard_disk(hard_disk.shared_file(), hard_disk.layout(), image.path,
                                    options.json,
                                    [](const Report& piece) { show_report(piece, "ls"); }) ==
               Outcome::kDone;
      });
}
