// cat: one file's data bytes to standard output.
#include "cli/commands.h"

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/copy_out.h"
#include "cli/file_choice.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"

int run_cat(const CommandArgs& args) {
  CommandOptions app("Writes files' data bytes to standard output, in the order named.",
                     "dskutil cat");
  std::string image;
  std::vector<std::string> arguments;
  add_image_and_names(app, image, arguments);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> names = parse_name_arguments(arguments);
  if (!names) return app.usage_error(names.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  bool found = true;
  std::vector<FileInfo> files = matching_files(disk, image, *names, found);
  // Every file is read before any is written, so that the output is all of them or nothing.
  std::vector<std::vector<std::uint8_t>> contents;
  bool read_all = found;
  for (const FileInfo& file : files) {
    if (file.type == kTypeDirectory) {
      report_error(image, shown_name(file.name), "a directory, which has no bytes; get copies its files");
      read_all = false;
      continue;
    }
    std::optional<std::vector<std::uint8_t>> data = file_data(disk, image, file);
    if (data) contents.push_back(std::move(*data));
    else read_all = false;
  }
  if (!read_all) return kExitFailed;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!write_host_file(image, files[i], kStandardOutput, contents[i], true)) return kExitFailed;
  return kExitOk;
}
