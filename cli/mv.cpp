// mv: a file of an image renamed.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

int run_mv(const CommandArgs& args) {
  CommandOptions app("Renames a file.", "dskutil mv");
  std::string image, old_argument, new_argument;
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("OLD", old_argument, "the file: a name or a pattern matching one file")
      ->required();
  app.add_option("NEW", new_argument, "its new name, at most 10 bytes")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> old_parsed = parse_path_argument(old_argument);
  if (!old_parsed) return app.usage_error(old_parsed.failure().message);
  const std::string& old_name = *old_parsed;
  Result<DosName> new_parsed = new_file_name(new_argument);
  if (!new_parsed) return app.usage_error(new_parsed.failure().message);
  const DosName& new_name = *new_parsed;

  return change_image(image, [&](DiskImage& disk) {
    std::vector<FileInfo> files = find_files(disk, old_name);
    if (files.size() != 1) {
      report_error(image, shown_argument(old_name),
                   files.empty() ? "no such file"
                                 : "matches " + std::to_string(files.size()) +
                                       " files; mv renames one");
      return kExitFailed;
    }
    if (Status renamed = rename_file(disk, files[0].index, new_name); !renamed) {
      report_error(image, shown_name(new_name), renamed.failure().message);
      return kExitFailed;
    }
    return kExitOk;
  });
}
