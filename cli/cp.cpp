// cp: the shell's command line of cp. The source is read, not changed; the destination is
// changed through change_image, whole or not at all; within one image, the source is the image
// being changed, read under its lock.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/cp.h"
#include "host/host_file.h"

int run_cp(const CommandArgs& args) {
  CommandOptions app("Copies files from one image to another, keeping every byte of their entries\n"
                     "and headers: type, addresses, autorun line, flags, date and the rest.",
                     "dskutil cp");
  CpOptions options;
  std::string source, destination;
  app.add_flag("-f,--force", options.force, "replace files of the same name");
  app.add_option("--dir", options.dir, "the directory in DEST to copy into (default: the top)");
  app.add_option("SRC", source, "the image to copy from")->required();
  app.add_option("NAME", options.names,
                 "the files and directories, DIR/NAME inside one:\n* and ? are wildcards, \\xHH any byte;\n"
                 "NAME=NEW or NAME=DIR/NEW names a copy")
      ->required();
  app.add_option("DEST", destination, "the image to copy to")->required();
  app.fill_last_positionals_first();
  app.footer("'cp IMAGE OLD NEW' copies OLD to NEW within IMAGE when NEW is no host file.\n"
             "Within one image a copy needs a new name or another directory:\n"
             "cp IMAGE A=B C=D IMAGE, or cp --dir DIR IMAGE A IMAGE.\n"
             "A directory is copied with all it holds, under a new number.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  options.destination = destination;
  // A record of a hard-disk image (card.hdf:3) is an image there, though no host file.
  options.destination_exists = host_path_exists(destination) || names_hard_disk_record(destination);
  Result<CpRequest> request = cp_request(options);
  if (!request) return app.usage_error(request.failure().message);
  if (request->within_source) destination = source;

  if (request->within_source || destination == source || same_host_file(source, destination))
    return show_report(change_image(destination, app.read_layout(),
                                    [&](DiskImage& disk) {
                                      return command_cp(disk, source, destination, *request);
                                    }),
                       "cp");
  Report report;
  Result<DiskImage> from = read_image(source, app.read_layout(), report);
  if (!from) {
    report.error(source, "", from.failure().message);
    return show_report(report, "cp");
  }
  CpFiles files;
  report.absorb(cp_read(*from, source, *request, files));
  if (!report.ok()) return show_report(report, "cp");
  report.absorb(change_image(destination, app.read_layout(), [&](DiskImage& disk) {
    return cp_store(disk, destination, files, *request);
  }));
  return show_report(report, "cp");
}
