// label: the shell's command line of label.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/label.h"

int run_label(const CommandArgs& args) {
  CommandOptions app("Sets the disk's label (bytes 210 to 219 of the first entry), or clears it.",
                     "dskutil label");
  LabelOptions options;
  std::string image;
  // No argument holds a zero byte: this value is left only when no LABEL is given.
  const std::string kNotGiven(1, '\0');
  std::string text = kNotGiven;
  app.add_flag("--clear", options.clear, "clear the label: the disk has none");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("LABEL", text, "the label, 1 to 10 bytes; \\xHH is any byte");
  app.footer("A SAMDOS disk (byte 255 of the first entry 255) has no label.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  if (text != kNotGiven) options.label = text;
  Result<LabelRequest> request = label_request(options);
  if (!request) return app.usage_error(request.failure().message);
  return change_image_reported(image, "label",
                               [&](DiskImage& disk) { return label(disk, image, *request); });
}
