// undelete: the shell's command line of undelete.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/undelete.h"

// Makes an UndeleteRequest of the names before the image is opened, so a fault in them is a usage
// error. undelete then runs on the disk inside change_image_reported, whose result is the exit
// status.
int run_undelete(const CommandArgs& args) {
  CommandOptions app("Brings erased files back when their chain is whole and their sectors free.",
                     "dskutil undelete");
  UndeleteOptions options;
  std::string path;
  app.add_read_form();
  app.add_option("IMAGE", path, "the image")->required();
  // At least one name must be given: a bare IMAGE does not mean every erased file.
  app.add_option("NAME", options.names, "the erased files")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<UndeleteRequest> request = undelete_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(path, "undelete",
                               [&](DiskImage& disk) { return undelete(disk, path, *request); });
}
