// mkdir: the shell's command line of mkdir.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/mkdir.h"

// Makes a MkdirRequest from DIR, then hands mkdir to change_image_reported as the change to apply
// to the image, and returns the status that gives.
int run_mkdir(const CommandArgs& args) {
  CommandOptions app("Makes an empty directory, as MasterDos keeps them: DIR, or DIR/NAME for one\n"
                     "inside another. A disk that only SAMDOS reads (kind byte 255) has none.",
                     "dskutil mkdir");
  MkdirOptions options;
  std::string image;
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", options.path, "the directory to make")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Must come before the change: the callback dereferences request, which holds a value only once
  // the failure has been returned here.
  Result<MkdirRequest> request = mkdir_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(image, "mkdir",
                               [&](DiskImage& disk) { return mkdir(disk, image, *request); });
}
