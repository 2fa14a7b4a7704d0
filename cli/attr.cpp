// attr: the shell's command line of attr.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/attr.h"

// Parses the arguments into options, has attr_request turn those into one request, and hands that
// to attr through change_image_reported. Both checks come first, so a bad command line ends before
// any image is asked for.
int run_attr(const CommandArgs& args) {
  CommandOptions app("Sets or clears the hidden and protected flags of files.", "dskutil attr");
  AttrOptions options;
  std::string image;
  app.add_flag("--hidden", options.hidden, "hide the files from the directory listing");
  app.add_flag("--visible", options.visible, "show them again");
  app.add_flag("--protected", options.is_protected, "protect them from being erased");
  app.add_flag("--unprotected", options.unprotected, "let them be erased");
  add_image_and_names(app, image, options.names);
  // A status here means the run is over; options, names and image are meaningful only past this
  // line.
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<AttrRequest> request = attr_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(image, "attr",
                               [&](DiskImage& disk) { return attr(disk, image, *request); });
}
