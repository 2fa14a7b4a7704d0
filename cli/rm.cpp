// rm: the shell's command line of rm.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/rm.h"

// Turns the command line into an RmRequest before the image is touched, so a wrong request ends as
// a usage error with the image unopened.
int run_rm(const CommandArgs& args) {
  CommandOptions app("Erases files: the space they held can be stored over; the entries stay for "
                     "undelete.",
                     "dskutil rm");
  RmOptions options;
  std::string image;
  app.add_flag("-f,--force", options.force, "erase protected files too");
  add_image_and_names(app, image, options.names);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<RmRequest> request = rm_request(options);
  if (!request) return app.usage_error(request.failure().message);
  // The lambda borrows image and request, which outlive the call; the report it leads to decides
  // the exit status.
  return show_report(change_image(image, app.read_layout(), [&](DiskImage& disk) { return command_rm(disk, image, *request); }),
                     "rm");
}
