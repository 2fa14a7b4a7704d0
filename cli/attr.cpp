// attr: the hidden and protected flags of files set or cleared.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/file_choice.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

int run_attr(const CommandArgs& args) {
  CommandOptions app("Sets or clears the hidden and protected flags of files.", "dskutil attr");
  bool hidden = false, visible = false, protect = false, unprotect = false;
  std::string image;
  std::vector<std::string> arguments;
  app.add_flag("--hidden", hidden, "hide the files from the directory listing");
  app.add_flag("--visible", visible, "show them again");
  app.add_flag("--protected", protect, "protect them from being erased");
  app.add_flag("--unprotected", unprotect, "let them be erased");
  add_image_and_names(app, image, arguments);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if ((hidden && visible) || (protect && unprotect))
    return app.usage_error("--hidden and --visible, or --protected and --unprotected, contradict");
  if (!hidden && !visible && !protect && !unprotect)
    return app.usage_error(
        "nothing to change: give --hidden, --visible, --protected or --unprotected");
  std::optional<bool> hide = hidden ? std::optional(true) : visible ? std::optional(false)
                                                                    : std::nullopt;
  std::optional<bool> guard = protect ? std::optional(true) : unprotect ? std::optional(false)
                                                                         : std::nullopt;
  Result<std::vector<std::string>> parsed = parse_name_arguments(arguments);
  if (!parsed) return app.usage_error(parsed.failure().message);
  const std::vector<std::string>& names = *parsed;

  return change_image(image, [&](DiskImage& disk) {
    bool ok = true;
    std::vector<FileInfo> files = matching_files(disk, image, names, ok);
    if (!ok) return kExitFailed;
    for (const FileInfo& file : files) set_file_flags(disk, file.index, hide, guard);
    return kExitOk;
  });
}
