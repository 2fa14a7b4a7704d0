// mv: the shell's command line of mv.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/mv.h"

// Makes an MvRequest from OLD and NEW, then passes mv to change_image_reported as the change to
// apply, and returns its status.
int run_mv(const CommandArgs& args) {
  CommandOptions app("Renames a file.", "dskutil mv");
  MvOptions options;
  std::string image;
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("OLD", options.old_name, "the file: a name or a pattern matching one file")
      ->required();
  app.add_option("NEW", options.new_name, "its new name, at most 10 bytes")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Both names are checked before the image is touched, so a refused one is a usage error that
  // leaves it as it was.
  Result<MvRequest> request = mv_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(image, "mv",
                               [&](DiskImage& disk) { return mv(disk, image, *request); });
}
