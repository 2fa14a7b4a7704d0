// check: the shell's command line of check, over a batch of images.
#include "cli/commands.h"

#include "cli/batches.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/check.h"

// Checks each image of a batch and shows what command_check reports, as text or JSON. The callback
// gives true only for an image that was read and whose report was shown with kExitOk.
int run_check(const CommandArgs& args) {
  CommandOptions app("Checks the file system of images: one line for each thing found wrong.",
                     "dskutil check");
  app.footer("'dskutil map IMAGE' shows where on the disk each file and each fault lies.");
  bool json = false;
  std::vector<std::string> images;
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return for_each_image(images, ImagePart::kWhole, app.read_layout(), [&](const BatchImage& image) {
    // A null disk means the image was not read; json goes along so that this too suits the output
    // chosen.
    if (!image.disk) return report_unread(image, json);
    return show_report(command_check(*image.disk, image.shown(), json), "check") == kExitOk;
  });
}
