// rm: files erased from an image, which change_image writes back whole, or not at all when
// anything failed.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/file_choice.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

int run_rm(const CommandArgs& args) {
  CommandOptions app("Erases files: the space they held can be stored over; the entries stay for "
                     "undelete.",
                     "dskutil rm");
  bool force = false;
  std::string image;
  std::vector<std::string> arguments;
  app.add_flag("-f,--force", force, "erase protected files too");
  add_image_and_names(app, image, arguments);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> parsed = parse_name_arguments(arguments);
  if (!parsed) return app.usage_error(parsed.failure().message);
  const std::vector<std::string>& names = *parsed;

  return change_image(image, [&](DiskImage& disk) {
    bool ok = true;
    for (const FileInfo& file : matching_files(disk, image, names, ok)) {
      // Erasing a directory's entry would leave its files naming a directory that is gone.
      if (file.type == kTypeDirectory) {
        report_error(image, shown_name(file.name), "a directory; rmdir removes it when empty");
        ok = false;
        continue;
      }
      if (Status erased = erase_file(disk, file.index, force); !erased) {
        report_error(image, shown_name(file.name), erased.failure().message);
        ok = false;
      }
    }
    if (!ok) report_error(image, "", "nothing is erased");
    return ok ? kExitOk : kExitFailed;
  });
}
