// label: the disk's label set or cleared.
#include "cli/commands.h"

#include "cli/image_files.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/disk_label.h"

int run_label(const CommandArgs& args) {
  CommandOptions app("Sets the disk's label (bytes 210 to 219 of the first entry), or clears it.",
                     "dskutil label");
  bool clear = false;
  std::string image;
  // No argument holds a zero byte: this value is left only when no LABEL is given.
  const std::string kNotGiven(1, '\0');
  std::string text = kNotGiven;
  app.add_flag("--clear", clear, "clear the label: the disk has none");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("LABEL", text, "the label, 1 to 10 bytes; \\xHH is any byte");
  app.footer("A SAMDOS disk (byte 255 of the first entry 255) has no label.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  bool given = text != kNotGiven;
  if (clear == given)
    return app.usage_error("give the LABEL, or --clear");
  std::vector<std::uint8_t> bytes;
  if (given) {
    Result<std::string> parsed = parse_name_argument(text);
    if (parsed) bytes.assign(parsed->begin(), parsed->end());
    if (!parsed || !is_valid_label(bytes))
      return app.usage_error("'" + shown_argument(text) +
                             "': a label has 1 to 10 bytes (\\xHH any byte), no \\x00, and "
                             "does not start with \\xFF");
  }
  return change_image(image, [&](DiskImage& disk) {
    std::optional<std::span<const std::uint8_t>> label;
    if (given) label = std::span<const std::uint8_t>(bytes);
    if (Status set = set_disk_label(disk, label); !set) {
      report_error(image, "", set.failure().message + "; the image is left as it was");
      return kExitFailed;
    }
    return kExitOk;
  });
}
