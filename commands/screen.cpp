// screen: screen files drawn as PNG pictures, through the drawing of the content library.
#include "commands/screen.h"

#include <set>

#include "commands/file_choice.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "content/png_image.h"
#include "content/screen_pixels.h"
#include "fs/file_info.h"
#include "fs/names.h"

namespace {

// Turns chosen screen files into PNG pictures, handed one by one to a sink. Names are parsed into
// a request first; the command then resolves it to files, drops those a wildcard swept in that are
// not screens, and draws, encodes and writes each one left. A file that fails is named in the
// report and the loop goes on, while too many files for one picture, or a folder that cannot be
// made, stops the command before anything is drawn.
constexpr const char* kPictureExtension = ".png";

}  // namespace

Result<ScreenRequest> screen_request(const ScreenOptions& options) {
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  if (options.one_file && patterns->size() > 1) return fail("-o writes one picture; give one NAME");
  return ScreenRequest{std::move(*patterns), options.second_frame, options.one_file, options.slot};
}

namespace {

// The files of `chosen` that a pattern matches only among others (with wildcards) and that are
// not screens, named as skipped; the rest kept. A file named as it is stays, to be refused.
std::vector<FileInfo> without_other_files(const DiskImage& disk, std::string_view image,
                                          const ScreenRequest& request,
                                          std::vector<FileInfo> chosen, Report& report) {
  if (request.slot) return chosen;
  // Slot indexes of the files that a pattern without wildcards finds; these are not dropped for
  // being no screen.
  std::set<int> named;
  for (const std::string& pattern : request.patterns)
    if (!has_wildcards(pattern))
      for (const FileInfo& file : find_files(disk, pattern)) named.insert(file.index);
  std::vector<FileInfo> kept;
  std::size_t skipped = 0;
  for (FileInfo& file : chosen) {
    // With T* matching TITLE and TCODE, a code file, TCODE is skipped; had TCODE been typed as
    // well, it would stay and fail when drawn.
    if (is_screen_type(file.type) || named.contains(file.index)) {
      kept.push_back(std::move(file));
      continue;
    }
    report.note(image, shown_name(file.name),
                "not a screen file (" + type_name(file.type) + "); skipped");
    ++skipped;
  }
  // Skipping is no failure while something is left to draw, but a run left with nothing is. When
  // no file was chosen at all, skipped is 0 and no line is added here.
  if (kept.empty() && skipped > 0)
    report.error(image, "", skipped == 1 ? "the file matched is no screen file; nothing is written"
                                         : "none of the " + std::to_string(skipped) +
                                               " files matched is a screen file; nothing is written");
  return kept;
}

}  // namespace

Report command_screen(const DiskImage& disk, std::string_view image, const ScreenRequest& request,
              FileSink& sink) {
  Report report;
  std::vector<FileInfo> files = without_other_files(
      disk, image, request, chosen_files(disk, image, request.patterns, request.slot, report),
      report);
  // Counted after the skipping, so a pattern that matches one screen and one other file still
  // passes.
  if (request.one_file && files.size() > 1) {
    report.error(image, shown_pattern(request.patterns[0]),
                 "matches " + std::to_string(files.size()) + " files; -o writes one picture");
    return report;
  }
  // The folder is made only when there is a file to draw and the user did not name one place for
  // it.
  if (!files.empty() && !request.one_file)
    if (Status made = sink.folder({}); !made) {
      report.error(image, "", made.failure().message);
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
    // A slash in the stored name is escaped, which keeps it one path part: ta/les becomes
    // ta%2Fles.png.
    std::string part = safe_host_name(trimmed_name(file.name)) + kPictureExtension;
    if (Status written = sink.file(std::span(&part, 1), *png); !written)
      report.error(image, shown, written.failure().message);
  }
  return report;
}
