// cat: the shell's command line of cat, the files' bytes to standard output.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/cat.h"

int run_cat(const CommandArgs& args) {
  CommandOptions app("Writes files' data bytes to standard output, in the order named.",
                     "dskutil cat");
  std::string image;
  CatOptions options;
  add_image_and_names(app, image, options.names);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<CatRequest> request = cat_request(options);
  if (!request) return app.usage_error(request.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  PathSink output(kStandardOutput, true);
  return show_report(cat(disk, image, *request, output), "cat");
}
