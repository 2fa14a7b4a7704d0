// list: the shell's command line of list, the listing on standard output or in a host file.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/list.h"

// Turns the command line into a ListRequest, reads the image, and has command_list write the
// listing either into a host file or into the report. One report gathers the notes of the read and
// the outcome of the listing, and show_report turns it into the exit status.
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
  app.footer("Bytes that a program's length holds after its end marker (some saves have "
             "1024 of them) are not listed: a note on standard error counts them, and put "
             "--basic cannot make them; unpack and cp keep them.");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", options.name, "the program: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Checked before the image is read, so a refused NAME ends as a usage error without opening it.
  Result<ListRequest> request = list_request(options);
  if (!request) return app.usage_error(request.failure().message);

  Report report;
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  if (!disk) {
    // The failure joins whatever notes the read left in the report, so both are shown.
    report.error(image, "", disk.failure().message);
    return show_report(report, "list");
  }
  PathSink into_file(output, force);
  // No -o and "-o -" both give false, and command_list then gets a null sink; "-o prog.txt" gives
  // true.
  bool to_file = !output.empty() && output != kStandardOutput;
  report.absorb(command_list(*disk, image, *request, to_file ? &into_file : nullptr));
  return show_report(report, "list");
}
