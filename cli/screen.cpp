// screen: the shell's command line of screen, each picture written to a host file.
#include "cli/commands.h"

#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/screen.h"

// Settles every usage error before the image is read, then draws through one FileSink, so
// command_screen need not know whether its pictures go to a folder or to the one file of -o.
int run_screen(const CommandArgs& args) {
  CommandOptions app("Draws screen files (SCREEN$ in modes 1 to 4, plain or packed, or ZX "
                     "SCREEN$)\nas PNG pictures, each to NAME.png in this folder or DIR. Files that a pattern\n"
                     "matches and that are not screens are named and skipped.",
                     "dskutil screen");
  bool force = false;
  ScreenOptions options;
  std::string folder, output, image;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-C,--directory DIR", folder, "the folder to write into (default: this one)");
  app.add_option("-o,--output FILE", output,
                 "the PNG of one file (default: NAME.png here); - for standard output");
  app.add_flag("--second-frame", options.second_frame,
               "draw the other frame of flashing colours and cells");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", options.names, "the screen files: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Set before screen_request, which judges the names with it: -o has room for one picture.
  options.one_file = !output.empty();
  Result<ScreenRequest> request = screen_request(options);
  if (!request) return app.usage_error(request.failure().message);
  if (!output.empty() && !folder.empty())
    return app.usage_error("-o names the host file itself; it cannot be used with -C");

  Report report;
  // The report goes in with the read, so what reading adds to it is shown ahead of the error
  // below.
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  if (!disk) {
    report.error(image, "", disk.failure().message);
    return show_report(report, "screen");
  }
  FolderSink here(folder, force);
  PathSink to_path(output, force);
  // Both sinks are made, but only the chosen one is used. The cast gives the two unrelated types a
  // common base, so that sink is bound by reference and not copied.
  FileSink& sink = output.empty() ? static_cast<FileSink&>(here) : to_path;
  report.absorb(command_screen(*disk, image, *request, sink));
  return show_report(report, "screen");
}
