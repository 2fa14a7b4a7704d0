// rmdir: empty subdirectories removed from an image, which change_image writes back whole, or
// not at all when any is refused.
#include "cli/commands.h"

#include "cli/file_choice.h"
#include "cli/image_files.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/subdirectories.h"

int run_rmdir(const CommandArgs& args) {
  CommandOptions app("Removes empty directories; one that holds files is refused.", "dskutil rmdir");
  bool force = false;
  std::string image;
  std::vector<std::string> arguments;
  app.add_flag("-f,--force", force, "remove protected directories too");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", arguments, "the directories, DIR or DIR/NAME")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> parsed = parse_name_arguments(arguments);
  if (!parsed) return app.usage_error(parsed.failure().message);
  const std::vector<std::string>& names = *parsed;

  return change_image(image, [&](DiskImage& disk) {
    if (std::optional<std::string> refused = directories_refused(disk)) {
      report_error(image, "", *refused);
      return kExitFailed;
    }
    bool ok = true;
    std::vector<FileInfo> files = matching_files(disk, image, names, ok);
    // Every directory is judged before any is removed: the one found empty stays so when
    // another removal is refused, and the image is written back only when all are done.
    for (const FileInfo& file : files) {
      if (!is_directory_type(file.type)) {
        report_error(image, shown_name(file.name), "not a directory");
        ok = false;
      } else if (Status removed = remove_directory(disk, file.index, force); !removed) {
        report_error(image, shown_name(file.name), removed.failure().message);
        ok = false;
      }
    }
    if (!ok) report_error(image, "", "nothing is removed");
    return ok ? kExitOk : kExitFailed;
  });
}
