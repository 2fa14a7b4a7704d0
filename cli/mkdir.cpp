// mkdir: a new, empty subdirectory in an image, which change_image writes back whole.
#include "cli/commands.h"

#include "cli/file_choice.h"
#include "cli/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/subdirectories.h"

int run_mkdir(const CommandArgs& args) {
  CommandOptions app("Makes an empty directory, as MasterDos keeps them: DIR, or DIR/NAME for one\n"
                     "inside another. A disk that only SAMDOS reads (kind byte 255) has none.",
                     "dskutil mkdir");
  std::string image;
  std::string argument;
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", argument, "the directory to make")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> parsed = parse_path_argument(argument);
  if (!parsed) return app.usage_error(parsed.failure().message);
  TargetPath target = split_target(*parsed);
  Result<DosName> name = new_file_name(target.name, shown_argument(target.name));
  if (!name) return app.usage_error(name.failure().message);

  return change_image(image, [&](DiskImage& disk) {
    std::optional<int> parent = chosen_directory(disk, image, target.directory);
    if (!parent) return kExitFailed;
    if (Result<int> made = make_directory(disk, *name, *parent); !made) {
      report_error(image, shown_argument(*parsed), made.failure().message);
      return kExitFailed;
    }
    return kExitOk;
  });
}
