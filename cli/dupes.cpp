// dupes: the shell's command line of dupes, two passes over a collection of images.
#include "cli/commands.h"

#include "cli/collection.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/dupes.h"

// Goes over the images twice with one Dupes object that carries what was learnt between the
// passes. The first pass adds each image that can be read; the second reads again only those the
// object asks for, and confirms its candidates. The groups are shown after both, and a failure in
// either pass makes the exit status a failure without stopping the groups from being shown.
int run_dupes(const CommandArgs& args) {
  CommandOptions app("Finds the files of images that have the same content, whatever their names "
                     "and wherever they lie; or with --disks the disks that have the same files, "
                     "and the disks whose files are all on another.",
                     "dskutil dupes");
  DupesRequest request;
  CollectionArguments images;
  app.add_flag("--disks", request.disks,
               "whole disks: the same files (name, directory, type, addresses, flags, date and "
               "content), wherever they lie and whatever was erased");
  app.add_flag("--json", request.json, "one JSON object per group (JSON Lines)");
  add_collection_options(app, images);
  app.add_option("IMAGE", images.images, "the images; - reads their paths from standard input")
      ->required();
  app.footer("Empty files, and disks with no files, are not compared.");
  if (std::optional<int> status = parse_options(app, args)) return *status;

  Dupes dupes(request);
  int status = for_each_collection_image(images, dupes.first_pass_part(), app.read_layout(), [&](const BatchImage& image) {
    if (image.disk == nullptr) return report_unread(image, false);
    return show_report(dupes.add_image(*image.disk, image.shown()), "dupes") == kExitOk;
  });
  // The second pass: the images that hold candidates, read again to confirm them.
  std::vector<std::size_t> numbers = dupes.images_to_confirm();
  // Keeps the second pass in step with numbers: its callback is given an image but not the image's
  // number.
  std::size_t next = 0;
  auto paths = [&](const std::function<void(const std::string&)>& each) {
    for (std::size_t number : numbers) each(dupes.image_argument(number));
  };
  int confirmed = for_each_image(paths, numbers.size(), ImagePart::kFiles, app.read_layout(), [&](const BatchImage& image) {
    // The number is taken before the test for an unread image. With numbers 2 and 5, an unreadable
    // image 2 still uses up its place, so the next image is confirmed as 5 and not as 2.
    std::size_t number = numbers[next++];
    if (image.disk == nullptr) return report_unread(image, false);
    return show_report(dupes.confirm_image(number, *image.disk), "dupes") == kExitOk;
  });
  show_report(dupes.groups_found(), "dupes");
  return status == kExitOk && confirmed == kExitOk ? kExitOk : kExitFailed;
}
