// new: the shell's command line of new; the path claimed and the image written here.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/new_image.h"
#include "host/image_lock.h"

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
  app.add_option("--dir-tracks N", tracks, "a MasterDos directory of N tracks, 4 to 39")
      ->check_range(kBaseDirectoryTracks, kMostMasterDosDirectoryTracks);
  app.add_option("--label", label, "the MasterDos disk label, at most 10 bytes");
  app.add_option("--form", options.form, kFormHelp);
  app.add_option("IMAGE", options.path, "the image file to create")->required();
  app.footer("A disk of 4 directory tracks and no label reads alike in SAMDOS and MasterDos:\n"
             "ls and info call it \"SAMDOS or MasterDos\" unless --samdos or --masterdos\n"
             "marks it as one.\n\n" +
             std::string(kImgOrderFooter));
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if (app.times_given("--dir-tracks") > 0) options.directory_tracks = tracks;
  if (app.times_given("--label") > 0) options.label = label;
  Result<NewRequest> request = new_request(options);
  if (!request) return app.usage_error(request.failure().message);

  std::vector<std::uint8_t> file;
  Report report = new_image(*request, file);
  if (report.ok()) write_new_image(options.path, file, force, report);
  return show_report(report, "new");
}
