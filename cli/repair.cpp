// repair: the shell's command line of repair.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/repair.h"

// Needs no request step, since IMAGE is the one argument: once the command line is parsed, repair
// runs on the disk that change_image_reported hands it, and that call's result is the exit status.
int run_repair(const CommandArgs& args) {
  CommandOptions app("Mends what check finds where that can be done without guessing.",
                     "dskutil repair");
  std::string path;
  app.add_read_form();
  app.add_option("IMAGE", path, "the image")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return change_image_reported(path, "repair",
                               [&](DiskImage& disk) { return repair(disk, path); });
}
