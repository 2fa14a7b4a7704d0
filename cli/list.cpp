// list: the shell's command line of list, the listing on standard output or in a host file.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/list.h"

int run_list(const CommandArgs& args) {
  CommandOptions app("Lists a BASIC program as text: one line for each program line, which put "
                     "--basic reads back to the same program; or the other computer's BASIC (ZX "
                     "BASIC) as that computer lists it.",
                     "dskutil list");
  std::string output, image;
  ListOptions options;
  bool force = false;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", output, "the host file to write the listing to; - (the "
                                        "default) for standard output");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", options.name, "the program: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<ListRequest> request = list_request(options);
  if (!request) return app.usage_error(request.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  PathSink into_file(output, force);
  bool to_file = !output.empty() && output != kStandardOutput;
  return show_report(list(disk, image, *request, to_file ? &into_file : nullptr), "list");
}
