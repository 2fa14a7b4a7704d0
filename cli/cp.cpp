// cp: the shell's command line of cp. The source is read under its lock, not changed; the
// destination is changed through change_image, whole or not at all; within one image (one host
// file, or one zip member however its path is written) the source is the image being changed,
// read under its lock.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/cp.h"
#include "host/host_file.h"
#include "host/image_lock.h"

namespace {

// The zip entry of the image `argument` names (ImageReader::zip_entry), read under the lock
// the caller holds; none for an image that is no zip's member, or that does not open (the read
// of it then says why).
std::optional<std::size_t> zip_entry_of(const std::string& argument, ReadLayout layout) {
  ImageReader look;
  if (!open_one_image(argument, look, layout).ok()) return std::nullopt;
  return look.zip_entry();
}

// Whether two arguments that name one host file name one image of it: the file itself, or the
// same member of a zip (two.zip, two.zip:x.dsk and ./two.zip:#1 are one image where x.dsk is
// its only image member).
bool one_image_of_file(const std::string& source, const std::string& destination,
                       ReadLayout layout) {
  if (!image_argument(source).member && !image_argument(destination).member) return true;
  std::optional<std::size_t> from = zip_entry_of(source, layout);
  return from && from == zip_entry_of(destination, layout);
}

// The source image, read under its lock, which is let go before the destination's is taken:
// two copies made at once each way between two images then never wait on each other. Where
// the lock cannot be had (Windows makes it as a file beside the image, which a read-only
// folder refuses) the source is read without it: a change replaces an image whole, so the
// read still sees one image or the other; a source that cannot be opened says so as it is read.
// A record of a hard-disk image is read under the lock the run takes of the image, which a
// second lock here would wait on for ever; it is let go of once the record is read.
Result<DiskImage> read_source(const std::string& source, ReadLayout layout, Report& report) {
  if (std::optional<HardDiskArgument> hard_disk = hard_disk_argument(source)) {
    Result<DiskImage> read = read_image(source, layout, report);
    let_go_of_hard_disk(hard_disk->file);
    return read;
  }
  ImageLock lock;
  static_cast<void>(lock_image_file(image_argument(source).file, lock));  // taken where it can be
  return read_image(source, layout, report);
}

}  // namespace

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
  // An archive's member (a.zip:#1) or a record of a hard-disk image (card.hdf:3) is an image
  // too, though no host file: never the NEW of a copy within SRC.
  options.destination_exists =
      host_path_exists(destination) || image_argument(destination).member.has_value();
  Result<CpRequest> request = cp_request(options);
  if (!request) return app.usage_error(request.failure().message);
  if (request->within_source) destination = source;

  ReadLayout layout = app.read_layout();
  std::string source_file = image_argument(source).file;
  std::string destination_file = image_argument(destination).file;
  if (request->within_source || source_file == destination_file ||
      same_host_file(source_file, destination_file))
    return show_report(
        change_image(destination, layout,
                     [&](DiskImage& disk) {
                       // Under the file's one lock: one image, or two members of one zip.
                       if (request->within_source || one_image_of_file(source, destination, layout))
                         return command_cp(disk, source, destination, *request);
                       Report report;
                       Result<DiskImage> from = read_image(source, layout, report);
                       if (!from) {
                         report.error(source, "", from.failure().message);
                         return report;
                       }
                       report.absorb(command_cp(*from, source, disk, destination, *request));
                       return report;
                     }),
        "cp");
  Report report;
  Result<DiskImage> from = read_source(source, layout, report);
  if (!from) {
    report.error(source, "", from.failure().message);
    return show_report(report, "cp");
  }
  CpFiles files;
  report.absorb(cp_read(*from, source, *request, files));
  if (!report.ok()) return show_report(report, "cp");
  report.absorb(change_image(destination, layout, [&](DiskImage& disk) {
    return cp_store(disk, destination, files, *request);
  }));
  return show_report(report, "cp");
}
