// screen: a screen file drawn as a PNG picture.

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/file_choice.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/commands.h"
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

namespace {

// The file drawn and written as a PNG picture to path; false, reported, when it is not.
bool write_picture(DiskImage& disk, const std::string& image, const FileInfo& file,
                   const std::string& output, bool second_frame, bool force) {
  Result<Picture> drawn =
      draw_screen_file(disk, directory_slot(disk, file.index),
                       second_frame ? FlashFrame::kSecond : FlashFrame::kFirst);
  if (!drawn) {
    report_error(image, shown_name(file.name), drawn.failure().message + "; nothing is written");
    return false;
  }
  std::optional<std::vector<std::uint8_t>> png = png_bytes(*drawn);
  if (!png) {
    report_error(image, shown_name(file.name), "the PNG picture cannot be made");
    return false;
  }
  if (!output.empty()) return write_host_file(image, file, output, *png, force);
  std::string name = default_picture_path(file);
  return write_host_file_below(image, file, "", std::span(&name, 1), *png, force);
}

}  // namespace

int run_screen(const CommandArgs& args) {
  CommandOptions app("Draws screen files (SCREEN$ in modes 1 to 4, plain or packed, or ZX "
                     "SCREEN$)\nas PNG pictures, each to NAME.png in this folder.",
                     "dskutil screen");
  bool force = false, second_frame = false;
  std::string output, image;
  std::vector<std::string> arguments;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", output,
                 "the PNG of one file (default: NAME.png here); - for standard output");
  app.add_flag("--second-frame", second_frame,
               "draw the other frame of flashing colours and cells");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", arguments, "the screen files: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> names = parse_name_arguments(arguments);
  if (!names) return app.usage_error(names.failure().message);
  if (!output.empty() && names->size() > 1)
    return app.usage_error("-o writes one picture; give one NAME");

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  bool ok = true;
  std::vector<FileInfo> files = matching_files(disk, image, *names, ok);
  if (!output.empty() && files.size() > 1) {
    report_error(image, shown_argument((*names)[0]),
                 "matches " + std::to_string(files.size()) + " files; -o writes one picture");
    return kExitFailed;
  }
  // As get copies files: each picture that can be is written, and every one that cannot is
  // named.
  for (const FileInfo& file : files)
    if (!write_picture(disk, image, file, output, second_frame, force)) ok = false;
  return ok ? kExitOk : kExitFailed;
}
