// snapshot: the shell's command line of snapshot, the emulator's file written to a host file.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/snapshot.h"

// Parses and checks the request, reads the image, then hands the disk and a sink to
// command_snapshot. The image is only read here, so no change_image call is needed.
int run_snapshot(const CommandArgs& args) {
  CommandOptions app("Writes a ZX snapshot file (48K or 128K) as an emulator's snapshot, with "
                     "the registers and paging its entry and data keep: .z80 (version 1 for "
                     "48K, version 3 for 128K) or .sna.",
                     "dskutil snapshot");
  SnapshotOptions options;
  std::string image;
  bool force = false;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", options.output,
                 "the snapshot file: FILE.z80 or FILE.sna; - for standard output")
      ->required();
  // A word other than these two is refused while the command line is parsed, before
  // snapshot_request sees it.
  app.add_option("--format FORMAT", options.format, "z80 or sna, whatever FILE's name says")
      ->check_member({"z80", "sna"});
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", options.name, "the snapshot file: * and ? are wildcards, \\xHH any byte")
      ->required();
  app.footer("The 128K machine loads best from .z80: a 128K .sna names no model.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Made before the image is read, so a request that cannot be met is a usage error even when
  // IMAGE cannot be read.
  Result<SnapshotRequest> request = snapshot_request(options);
  if (!request) return app.usage_error(request.failure().message);

  Report report;
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  if (!disk) {
    report.error(image, "", disk.failure().message);
    return show_report(report, "snapshot");
  }
  // Gets the name as typed, "-" included, and force with it: nothing above has looked at whether
  // the host file exists.
  PathSink to_path(options.output, force);
  report.absorb(command_snapshot(*disk, image, *request, to_path));
  return show_report(report, "snapshot");
}
