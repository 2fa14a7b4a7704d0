// new: the shell's command line of new; the path claimed and the image written here.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_records.h"
#include "commands/new_image.h"
#include "host/image_lock.h"

namespace {

// new --size: a hard-disk image, written sparse where the host's file system allows.
int new_hard_disk_image(const CommandOptions& app, NewOptions& options, NewHardDiskWords& words,
                        bool force, const std::string& label) {
  // run_new comes here for --size or for --swapped, so a count of 0 means --swapped stood alone.
  if (app.times_given("--size") == 0) return app.usage_error("--swapped goes with --size");
  // The counts are asked because run_new copies the track number and the label into options after
  // its branch to here, so options does not show them yet.
  if (options.samdos || app.times_given("--dir-tracks") > 0 || app.times_given("--label") > 0)
    return app.usage_error(
        "--size makes a hard-disk image, whose records are formatted empty; 'dskutil format "
        "IMAGE:N --label TEXT' labels one");
  (void)label;
  // The parser put --form into options.form; the words hold just the size and the swap until this
  // copy, which the request below needs.
  words.form = options.form;
  Result<NewHardDiskOptions> request = new_hard_disk_request(options.path, words);
  // A fault in the words is a usage error, with its hint and exit status 2; a failure of
  // new_hard_disk further down is reported against the path instead.
  if (!request) return app.usage_error(request.failure().message);
  Report report;
  Result<NewHardDisk> made = new_hard_disk(*request);
  if (!made) {
    report.error(options.path, "", made.failure().message);
    return show_report(report, "new");
  }
  // A failure to claim or write the path goes into the report, so the same show_report serves both
  // outcomes.
  write_new_hard_disk(options.path, *made, force, report);
  return show_report(report, "new");
}

}  // namespace

int run_new(const CommandArgs& args) {
  CommandOptions app("Creates an empty image; with no options the all-zero image the menu's N makes.",
                     "dskutil new");
  bool force = false;
  int tracks = 0;
  NewOptions options;
  std::string label;
  app.add_flag("-f,--force", force, "replace a file that exists");
  app.add_flag("--samdos", options.samdos, "a SAMDOS disk (byte 255 of the first entry 255)");
  app.add_flag("--masterdos", options.masterdos,
               "a MasterDos disk: with no --label, MasterDos's mark of none ('*') in the label");
  // The range is checked when the option is given, so the initial 0 of tracks passes unremarked
  // without it.
  app.add_option("--dir-tracks N", tracks, "a MasterDos directory of N tracks, 4 to 39")
      ->check_range(kBaseDirectoryTracks, kMostMasterDosDirectoryTracks);
  app.add_option("--label", label, "the MasterDos disk label, at most 10 bytes");
  app.add_option("--form", options.form, kFormHelp);
  NewHardDiskWords hard_disk;
  app.add_option("--size SIZE", hard_disk.size,
                 "a hard-disk image of BDOS records this large (64M, 2G), every record "
                 "formatted; --form is then hdf, hdf10 or raw (default: hdf for a name "
                 "ending .hdf, otherwise raw)");
  app.add_flag("--swapped", hard_disk.swapped,
               "with --size: the bytes of each 16-bit word swapped, as the 16-bit IDE "
               "interface stores them");
  app.add_option("IMAGE", options.path, "the image file to create")->required();
  app.footer("A disk of 4 directory tracks and no label reads alike in SAMDOS and MasterDos:\n"
             "ls and info call it \"SAMDOS or MasterDos\" unless --samdos or --masterdos\n"
             "marks it as one.\n\n" +
             std::string(kImgOrderFooter));
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Tested ahead of the --size branch, so that a path naming a record is refused for both kinds of
  // image before any path is claimed.
  if (names_hard_disk_record(options.path)) {
    Report report;
    report.error(options.path, "",
                 "a record of a hard-disk image; 'dskutil format " + options.path +
                     "' makes it an empty disk");
    return show_report(report, "new");
  }
  // --swapped without --size is sent along too, to be refused there rather than silently ignored
  // for a floppy image.
  if (app.times_given("--size") > 0 || hard_disk.swapped)
    return new_hard_disk_image(app, options, hard_disk, force, label);
  // Copied when given, so that otherwise the fields keep the defaults of NewOptions and
  // new_request is not handed 0 tracks or an empty label as if they had been asked for.
  if (app.times_given("--dir-tracks") > 0) options.directory_tracks = tracks;
  if (app.times_given("--label") > 0) options.label = label;
  Result<NewRequest> request = new_request(options);
  if (!request) return app.usage_error(request.failure().message);

  std::vector<std::uint8_t> file;
  Report report = new_image(*request, file);
  // With a failed build nothing is claimed or written, so a file already at the path stays as it
  // was even under -f.
  if (report.ok()) write_new_image(options.path, file, force, report);
  return show_report(report, "new");
}
