// convert: an image written in another form.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "commands/ls_text.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "host/image_lock.h"

int run_convert(const CommandArgs& args) {
  CommandOptions app("Writes an image in another form: OUT in the form its name says, IN in any form.",
                     "dskutil convert");
  bool force = false, lossy = false;
  std::string form_option, in, out;
  app.add_flag("-f,--force", force, "replace OUT if it exists");
  app.add_option("--form", form_option, kFormHelp);
  app.add_flag("--lossy", lossy,
               "convert an image with tracks this file system cannot hold, losing what they hold "
               "beyond ten 512-byte sectors");
  app.add_read_form("--from FORM", "IN");
  app.add_option("IN", in, "the image to read")->required();
  app.add_option("OUT", out, "the image file to write")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<ImageForm> chosen = new_image_form(out, form_option);
  if (!chosen) return app.usage_error(chosen.failure().message);
  const ImageForm& form = *chosen;

  DiskImage disk;
  ImageReader reader;
  std::string error;
  if (!read_image(in, reader, disk, error)) {
    report_error(in, "", error);
    return kExitFailed;
  }
  const std::vector<TrackNumber>& odd = reader.form().odd_tracks;
  if (!odd.empty() && !lossy) {
    report_error(in, "",
                 std::string(odd.size() == 1 ? "track " : "tracks ") + track_list_text(odd) +
                     (odd.size() == 1 ? " is" : " are") +
                     " not ten 512-byte sectors numbered 1 to 10, and would be lost; --lossy "
                     "converts without them");
    return kExitFailed;
  }
  ImageLock lock;
  if (!claim_new_image(out, force, lock)) return kExitFailed;
  return write_new_image(out, disk, form);
}
