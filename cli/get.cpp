// get: the shell's command line of get, and its files written to host files.
#include "cli/commands.h"

#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/get.h"

// Checks the options, reads the whole image, then lets command_get write the chosen files through
// a FileSink. The sink decides where the bytes go, a folder or the one path of -o, so command_get
// need not know which. Wrong combinations of options are refused before the image is read.
int run_get(const CommandArgs& args) {
  CommandOptions app("Copies files out of an image into host files named after them.", "dskutil get");
  bool force = false;
  GetOptions options;
  std::string folder, output, image;
  app.add_flag("-f,--force", force, "replace host files that exist");
  app.add_flag("--salvage", options.salvage,
               "of a file whose sector chain is damaged, copy the bytes before the break");
  app.add_flag("--stored", options.stored,
               "of a file saved compressed, copy its bytes as stored instead of decoded");
  app.add_option("-C,--directory DIR", folder, "the folder to write into (default: this one)");
  app.add_option("-o,--output FILE", output, "the host file for one file; - for standard output");
  add_image_and_names(app, image, options.names);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  options.one_file = !output.empty();
  Result<GetRequest> request = get_request(options);
  if (!request) return app.usage_error(request.failure().message);
  if (!output.empty() && !folder.empty())
    return app.usage_error("-o names the host file itself; it cannot be used with -C");
  // This counts patterns, not files: one wildcard passes here though it may match several files,
  // and one_file tells the request that only one is wanted.
  if (!output.empty() && request->patterns.size() > 1)
    return app.usage_error("-o writes one file; give one NAME");

  Report report;
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  if (!disk) {
    report.error(image, "", disk.failure().message);
    return show_report(report, "get");
  }
  FolderSink into_folder(folder, force);
  PathSink into_path(output, force);
  // The cast gives both branches the type FileSink&; two different sink classes have no common
  // type for the conditional to choose.
  FileSink& sink = output.empty() ? static_cast<FileSink&>(into_folder) : into_path;
  report.absorb(command_get(*disk, image, *request, sink));
  return show_report(report, "get");
}
