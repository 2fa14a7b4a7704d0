// new: an empty image created.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "commands/name_text.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "host/image_lock.h"

int run_new(const CommandArgs& args) {
  CommandOptions app("Creates an empty image; with no options the all-zero image the menu's N makes.",
                     "dskutil new");
  bool force = false, samdos = false;
  int tracks = 0;
  std::string label, image;
  app.add_flag("-f,--force", force, "replace a file that exists");
  app.add_flag("--samdos", samdos, "a SAMDOS disk (byte 255 of the first entry 255)");
  app.add_option("--dir-tracks N", tracks, "a MasterDos directory of N tracks, 4 to 39")
      ->check_range(kBaseDirectoryTracks, kMostMasterDosDirectoryTracks);
  app.add_option("--label", label, "the MasterDos disk label, at most 10 bytes");
  std::string form_option;
  app.add_option("--form", form_option, kFormHelp);
  app.add_option("IMAGE", image, "the image file to create")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<ImageForm> chosen = new_image_form(image, form_option);
  if (!chosen) return app.usage_error(chosen.failure().message);
  const ImageForm& form = *chosen;

  NewDiskOptions options;
  options.samdos = samdos;
  if (samdos && (app.count("--dir-tracks") > 0 || app.count("--label") > 0))
    return app.usage_error("a SAMDOS disk has 4 directory tracks and no label");
  if (app.count("--dir-tracks") > 0) options.directory_tracks = tracks;
  if (app.count("--label") > 0) {
    Result<std::string> bytes = parse_name_argument(label);
    if (!bytes)
      return app.usage_error("--label '" + label +
                             "': a label has at most 10 bytes (\\xHH any byte)");
    options.label = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  }

  DiskImage disk;
  if (!allocate_image(disk)) {
    report_error(image, "", "not enough memory for an image");
    return kExitFailed;
  }
  if (Status made = make_new_disk(disk, options); !made)
    return app.usage_error(made.failure().message);
  ImageLock lock;
  if (!claim_new_image(image, force, lock)) return kExitFailed;
  return write_new_image(image, disk, form);
}
