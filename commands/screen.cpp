// screen: a screen file drawn as a PNG picture.

#include "commands/host_io.h"
#include "commands/image_files.h"
#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "commands/options.h"
#include "commands/output.h"
#include "commands/commands.h"
#include "commands/host_names.h"
#include "content/png_image.h"
#include "fs/names.h"
#include "content/screen_pixels.h"

namespace {

constexpr const char* kPictureExtension = ".png";

// Where the picture of a file goes when no -o is given: its host name, as get makes it, with
// the picture's extension, in the current folder.
std::string default_picture_path(const FileInfo& file) {
  return safe_host_name(trimmed_name(file.name)) + kPictureExtension;
}

}  // namespace

int run_screen(const CommandArgs& args) {
  CommandOptions app("Draws a screen file (SCREEN$ in modes 1 to 4, plain or packed, or ZX SCREEN$) "
                     "as a PNG picture.",
                     "dskutil screen");
  bool force = false, second_frame = false;
  std::string output, image, argument;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", output,
                 "the PNG file (default: NAME.png in this folder); - for standard output");
  app.add_flag("--second-frame", second_frame,
               "draw the other frame of flashing colours and cells");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", argument, "the screen file: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> name = parse_name_argument(argument);
  if (!name) return app.usage_error(name.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  std::optional<FileInfo> file = single_matching_file(disk, image, *name, "screen draws one");
  if (!file) return kExitFailed;
  Result<Picture> drawn =
      draw_screen_file(disk, directory_slot(disk, file->index),
                       second_frame ? FlashFrame::kSecond : FlashFrame::kFirst);
  if (!drawn) {
    report_error(image, shown_name(file->name), drawn.failure().message + "; nothing is written");
    return kExitFailed;
  }
  std::optional<std::vector<std::uint8_t>> png = png_bytes(*drawn);
  if (!png) {
    report_error(image, shown_name(file->name), "the PNG picture cannot be made");
    return kExitFailed;
  }
  std::string path = output.empty() ? default_picture_path(*file) : output;
  LinkPolicy links = output.empty() ? LinkPolicy::kReplaceLink : LinkPolicy::kFollow;
  return write_host_file(image, *file, path, *png, force, links) ? kExitOk : kExitFailed;
}
