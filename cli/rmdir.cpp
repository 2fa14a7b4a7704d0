// rmdir: the shell's command line of rmdir.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/rmdir.h"

// Checks the names as an RmdirRequest first; only a sound request reaches change_image_reported,
// which runs rmdir on the disk and gives the exit status itself, so no Report is shown here.
int run_rmdir(const CommandArgs& args) {
  CommandOptions app("Removes empty directories; one that holds files is refused.", "dskutil rmdir");
  RmdirOptions options;
  std::string image;
  app.add_flag("-f,--force", options.force, "remove protected directories too");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  // Required and gathered in a list, so one run can take several directories.
  app.add_option("DIR", options.names, "the directories, DIR or DIR/NAME")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<RmdirRequest> request = rmdir_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(image, "rmdir",
                               [&](DiskImage& disk) { return rmdir(disk, image, *request); });
}
