// screen: screen files drawn as PNG pictures, through the drawing of the content library.
#include "commands/screen.h"

#include "commands/file_choice.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "content/png_image.h"
#include "content/screen_pixels.h"

namespace {

constexpr const char* kPictureExtension = ".png";

}  // namespace

Result<ScreenRequest> screen_request(const ScreenOptions& options) {
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  if (options.one_file && patterns->size() > 1) return fail("-o writes one picture; give one NAME");
  return ScreenRequest{std::move(*patterns), options.second_frame, options.one_file, options.slot};
}

Report command_screen(const DiskImage& disk, std::string_view image, const ScreenRequest& request,
              FileSink& sink) {
  Report report;
  std::vector<FileInfo> files = chosen_files(disk, image, request.patterns, request.slot, report);
  if (request.one_file && files.size() > 1) {
    report.error(image, shown_pattern(request.patterns[0]),
                 "matches " + std::to_string(files.size()) + " files; -o writes one picture");
    return report;
  }
  FlashFrame frame = request.second_frame ? FlashFrame::kSecond : FlashFrame::kFirst;
  for (const FileInfo& file : files) {
    std::string shown = shown_name(file.name);
    Result<Picture> drawn = draw_screen_file(disk, directory_slot(disk, file.index), frame);
    if (!drawn) {
      report.error(image, shown, drawn.failure().message + "; nothing is written");
      continue;
    }
    std::optional<std::vector<std::uint8_t>> png = png_bytes(*drawn);
    if (!png) {
      report.error(image, shown, "the PNG picture cannot be made");
      continue;
    }
    std::string part = safe_host_name(trimmed_name(file.name)) + kPictureExtension;
    if (Status written = sink.file(std::span(&part, 1), *png); !written)
      report.error(image, shown, written.failure().message);
  }
  return report;
}
