// cat: one file's data bytes to standard output.
#include "commands/commands.h"

#include "commands/host_io.h"
#include "commands/image_files.h"
#include "commands/copy_out.h"
#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "commands/options.h"
#include "commands/output.h"

int run_cat(const CommandArgs& args) {
  CommandOptions app("Writes one file's data bytes to standard output.", "dskutil cat");
  std::string image, argument;
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", argument, "the file: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> name = parse_name_argument(argument);
  if (!name) return app.usage_error(name.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  std::optional<FileInfo> file = single_matching_file(disk, image, *name, "cat writes one");
  if (!file) return kExitFailed;
  std::optional<std::vector<std::uint8_t>> data = file_data(disk, image, *file);
  if (!data || !write_host_file(image, *file, kStandardOutput, *data, true))
    return kExitFailed;
  return kExitOk;
}
