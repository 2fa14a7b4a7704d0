// map: the disk as a grid of its sectors, at a terminal or as an SVG picture, showing where each
// file lies and where the damage that check finds is.
//
// The text map is 80 columns wide, one column per cylinder, so no row has room for a label:
// the cylinder's tens and units stand on two rows above the grid, a line above each side's
// ten rows names the side and its tracks, and the rows of a side are its sectors 1 to 10 from
// the top. Files are lettered A to Z, a to z and 0 to 9 in directory order; any file after
// those 62 is shown as +, and listed with + in the legend.
#include "cli/commands.h"

#include <cstdlib>

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "commands/map_pictures.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/disk_map.h"
#include "host/host_file.h"

namespace {

// Whether the text map is coloured: --color always or never, or for auto, when standard output
// is a terminal that shows colour and NO_COLOR is not set (or is empty).
bool use_colour(const std::string& choice) {
  if (choice == "never") return false;
  if (choice == "always") {
    if (is_terminal(stdout)) enable_colour_sequences(stdout);
    return true;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  return is_terminal(stdout) && enable_colour_sequences(stdout);
}

}  // namespace

int run_map(const CommandArgs& args) {
  CommandOptions app(
      "Shows the disk as a map: a column for each cylinder, a row for each side and sector, "
      "each sector a letter for its file or a symbol for free, directory or damage.",
      "dskutil map");
  std::string image, svg, colour = "auto";
  CommandOptions::Option* svg_option =
      app.add_option("--svg FILE", svg, "write the map as an SVG picture to FILE instead (- for standard output)");
  app.add_option("--color WHEN", colour, "colour the text map: auto (at a terminal), always or never")
      ->check_member({"auto", "always", "never"});
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  DiskMap map = map_disk(disk);
  if (svg_option->count() == 0) {
    print_text(map_text(map, use_colour(colour)));
    return kExitOk;
  }
  std::string picture = map_svg(map);
  if (svg == "-") {
    print_text(picture);
    return kExitOk;
  }
  if (Status written = replace_host_file(
          svg, {reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()});
      !written) {
    report_error(image, "", "cannot write '" + svg + "': " + written.failure().message);
    return kExitFailed;
  }
  return kExitOk;
}
