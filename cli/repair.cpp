// repair: what check finds mended where that can be done without guessing.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "commands/finding_text.h"
#include "commands/ls_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/repair.h"

int run_repair(const CommandArgs& args) {
  CommandOptions app("Mends what check finds where that can be done without guessing.",
                     "dskutil repair");
  std::string path;
  app.add_read_form();
  app.add_option("IMAGE", path, "the image")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::string text;
  bool problems = false;
  int status = change_image(path, [&](DiskImage& disk) {
    for (const RepairAction& action : repair_image(disk))
      text += line_start(path, action.name) + "mended: " + message_text(action.message) + "\n";
    std::vector<Finding> left = check_image(disk);
    for (const Finding& finding : left)
      text += line_start(path, finding.name) + "left alone: " + severity_name(finding.severity) +
              ": " + message_text(finding.message) + "\n";
    problems = has_problems(left);
    if (!disk.unsaved) text += printable_path(path) + ": nothing to mend\n";
    return kExitOk;
  });
  if (status != kExitOk) return status;
  print_text(text);
  return problems ? kExitFailed : kExitOk;
}
