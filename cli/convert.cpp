// convert: the shell's command line of convert; the new path claimed and the image written here.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/convert.h"
#include "host/image_lock.h"

// Reads one image in whatever form it has and writes it in another, to a new file or into a record
// of a hard-disk image. command_convert only fills a byte buffer; the writing is done here
// afterwards, and one Report gathers the messages of all steps.
int run_convert(const CommandArgs& args) {
  CommandOptions app("Writes an image in another form: OUT in the form its name says, IN in any form.",
                     "dskutil convert");
  bool force = false;
  ConvertOptions options;
  std::string in;
  app.add_flag("-f,--force", force, "replace OUT if it exists");
  app.add_option("--form", options.form, kFormHelp);
  app.footer(kImgOrderFooter);
  app.add_flag("--lossy", options.lossy,
               "convert an image with tracks this file system cannot hold, losing what they hold "
               "beyond ten 512-byte sectors");
  app.add_read_form("--from FORM", "IN");
  app.add_option("IN", in, "the image to read")->required();
  app.add_option("OUT", options.out, "the image file to write")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // OUT may be a record of a hard-disk image, written in place.
  std::optional<HardDiskArgument> out_record = hard_disk_record_argument(options.out);
  // Must be set before convert_request, which judges the options with the kind of destination
  // among them.
  options.into_record = out_record.has_value();
  Result<ConvertRequest> request = convert_request(options);
  if (!request) return app.usage_error(request.failure().message);

  Report report;
  // Declared here, not left inside read_image, because its form() is needed for the conversion
  // after the read.
  ImageReader reader;
  Result<DiskImage> disk = read_image(in, app.read_layout(), reader, report, ImageKind::kAny);
  if (!disk) {
    report.error(in, "", disk.failure().message);
    return show_report(report, "convert");
  }
  std::vector<std::uint8_t> file;
  report.absorb(command_convert(*disk, in, reader.form(), *request, file));
  // Both ways of writing wait for a report without failures, so a refused conversion does not
  // touch OUT.
  if (report.ok() && out_record) write_record_image(*out_record, options.out, file, force, report);
  else if (report.ok()) write_new_image(options.out, file, force, report);
  return show_report(report, "convert");
}
