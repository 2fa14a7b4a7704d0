// screen: the shell's command line of screen, each picture written to a host file.
#include "cli/commands.h"

#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/screen.h"

int run_screen(const CommandArgs& args) {
  CommandOptions app("Draws screen files (SCREEN$ in modes 1 to 4, plain or packed, or ZX "
                     "SCREEN$)\nas PNG pictures, each to NAME.png in this folder.",
                     "dskutil screen");
  bool force = false;
  ScreenOptions options;
  std::string output, image;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", output,
                 "the PNG of one file (default: NAME.png here); - for standard output");
  app.add_flag("--second-frame", options.second_frame,
               "draw the other frame of flashing colours and cells");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", options.names, "the screen files: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  options.one_file = !output.empty();
  Result<ScreenRequest> request = screen_request(options);
  if (!request) return app.usage_error(request.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  FolderSink here("", force);
  PathSink to_path(output, force);
  FileSink& sink = output.empty() ? static_cast<FileSink&>(here) : to_path;
  return show_report(screen(disk, image, *request, sink), "screen");
}
