// grep: the shell's command line of grep, over a collection of images.
#include "cli/commands.h"

#include "cli/collection.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/collection.h"
#include "commands/grep.h"

// Builds one request from either a text or a list of bytes, then searches each image of the
// collection with it and shows the matches as it goes. The positional arguments mean different
// things in the two cases, so they are put right after parsing and before the request is checked.
// Whether something matched and whether something failed are kept apart until search_status joins
// them.
int run_grep(const CommandArgs& args) {
  CommandOptions app("Finds the files of images whose content holds PATTERN: the lines of a "
                     "BASIC program's listing as list shows it, the text of any other file, or "
                     "with --bytes the places of bytes in any file's data.",
                     "dskutil grep");
  GrepOptions options;
  CollectionArguments images;
  std::string pattern, bytes;
  auto* bytes_option = app.add_option("--bytes HEX", bytes,
                                      "search for these bytes instead (C3 00 80 or c30080); "
                                      "PATTERN is then left out");
  app.add_flag("-i,--ignore-case", options.ignore_case, "a to z match either case");
  app.add_flag("-l,--files-with-matches", options.names_only, "only IMAGE: PATH of each file that matches");
  app.add_flag("--json", options.json, "one JSON object per match (JSON Lines)");
  add_collection_options(app, images);
  // Not required of the parser: with --bytes there is none, and grep_request names what is
  // missing.
  auto* pattern_option = app.add_option("PATTERN", pattern, "the text to find, as it is (no wildcards)");
  app.add_option("IMAGE", images.images, "the images; - reads their paths from standard input");
  app.footer("Exit status: 0 when something matched, 1 when nothing did, 2 when the command line "
             "is wrong or an image or a file could not be read.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // The parser gives the first positional to PATTERN even with --bytes. For --bytes C300 a.dsk
  // b.dsk it leaves pattern as a.dsk and the images as b.dsk alone; putting a.dsk at the front
  // restores the order typed.
  if (bytes_option->times_given() > 0) {
    // No PATTERN: what took its place is the first image.
    if (pattern_option->times_given() > 0) images.images.insert(images.images.begin(), pattern);
    options.bytes = bytes;
  } else if (pattern_option->times_given() > 0) {
    options.pattern = pattern;
  }
  Result<GrepRequest> request = grep_request(options);
  if (!request) return app.usage_error(request.failure().message);
  // This can be tested only after the shift above: with --bytes and a single image the parser
  // leaves the list empty, which is why IMAGE is not marked required.
  if (images.images.empty()) return app.usage_error("give the images to search");

  bool matched = false;
  int status = for_each_collection_image(images, ImagePart::kFiles, app.read_layout(), [&](const BatchImage& image) {
    if (image.disk == nullptr) return report_unread(image, request->json);
    GrepReport found = command_grep(*image.disk, image.shown(), *request);
    matched = matched || found.matches > 0;
    return show_report(found.report, "grep") == kExitOk;
  });
  return search_status(matched, status == kExitOk ? Outcome::kDone : Outcome::kFailed);
}
