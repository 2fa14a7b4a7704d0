// cat: the shell's command line of cat, the files' bytes to standard output.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/cat.h"

// Writes the data of named files in one image to standard output. Options become a CatRequest
// before the image is opened, so a bad command line costs no read; command_cat then writes through
// a PathSink, and its report decides the exit status.
int run_cat(const CommandArgs& args) {
  CommandOptions app("Writes files' data bytes to standard output, in the order named.",
                     "dskutil cat");
  std::string image;
  CatOptions options;
  app.add_flag("--stored", options.stored,
               "of a file saved compressed, write its bytes as stored instead of decoded");
  add_image_and_names(app, image, options.names);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<CatRequest> request = cat_request(options);
  if (!request) return app.usage_error(request.failure().message);

  Report report;
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  // An unread image ends the command here, before the sink exists, so nothing goes to standard
  // output as file data.
  if (!disk) {
    report.error(image, "", disk.failure().message);
    return show_report(report, "cat");
  }
  PathSink output(kStandardOutput, true);
  report.absorb(command_cat(*disk, image, *request, output));
  return show_report(report, "cat");
}
