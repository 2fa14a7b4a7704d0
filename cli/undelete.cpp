// undelete: erased files brought back when their chain is whole and their sectors free.
#include "cli/commands.h"

#include <utility>

#include "cli/image_files.h"
#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_info.h"
#include "fs/repair.h"

int run_undelete(const CommandArgs& args) {
  CommandOptions app("Brings erased files back when their chain is whole and their sectors free.",
                     "dskutil undelete");
  std::string path;
  std::vector<std::string> names;
  app.add_read_form();
  app.add_option("IMAGE", path, "the image")->required();
  app.add_option("NAME", names, "the erased files")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> parsed = parse_name_arguments(names);
  if (!parsed) return app.usage_error(parsed.failure().message);
  const std::vector<std::string>& patterns = *parsed;
  std::string text;
  int status = change_image(path, [&](DiskImage& disk) {
    bool refused = false;
    std::vector<int> owners = sector_owners(disk);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      std::vector<FileInfo> matches = find_files(disk, patterns[i], true);
      if (matches.empty()) {
        report_error(path, shown_argument(patterns[i]), "no erased file of that name");
        refused = true;
      }
      // A name erased more than once matches several entries: those that cannot be brought
      // back are left as they are, and the name fails only when none can.
      std::vector<std::pair<FileInfo, Message>> left;
      for (const FileInfo& file : matches) {
        if (std::optional<Message> reason = undelete_refusal(disk, file.index, owners)) {
          left.emplace_back(file, *reason);
          continue;
        }
        undelete_file(disk, file.index, owners);
        FileInfo back = file_info(disk, file.index, file.slot);
        text += line_start(path, back.name) + "brought back: " + type_name(back.type) + ", " +
                std::to_string(back.length) + " bytes in " + std::to_string(back.sectors) +
                (back.sectors == 1 ? " sector\n" : " sectors\n");
      }
      bool none_back = left.size() == matches.size();
      for (const auto& [file, reason] : left) {
        if (none_back)
          report_error(path, shown_name(file.name), "cannot be brought back: " + message_text(reason));
        else
          text += line_start(path, file.name) + "left erased (slot " + std::to_string(file.slot) +
                  "): " + message_text(reason) + "\n";
      }
      refused = refused || none_back;
    }
    if (refused) {
      report_error(path, "", "nothing was brought back");
      return kExitFailed;
    }
    return kExitOk;
  });
  if (status == kExitOk) print_text(text);
  return status;
}
