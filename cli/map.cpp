// map: the shell's command line of map; whether the text map is coloured is decided here, by
// the terminal and NO_COLOR.
#include "cli/commands.h"

#include <cstdlib>

#include "cli/host_io.h"
#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/map.h"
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
  MapOptions options;
  options.svg = svg_option->count() > 0;
  options.colour = !options.svg && use_colour(colour);
  // An SVG file named is written whole over whatever is there, as it always was.
  PathSink picture(svg, true);
  bool to_file = options.svg && svg != kStandardOutput;
  return show_report(map(disk, image, options, to_file ? &picture : nullptr), "map");
}
