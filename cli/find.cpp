// find: the shell's command line of find, over a collection of images.
#include "cli/commands.h"

#include "cli/collection.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/collection.h"
#include "commands/find.h"

// Takes the tests as text, has find_request check them all before an image is opened, then runs
// the one request over each image of the collection. Matches are shown image by image as they are
// found. Two facts outlive the loop, whether something matched and whether something failed, and
// search_status makes the exit status from both.
int run_find(const CommandArgs& args) {
  CommandOptions app("Finds the files of images that pass every test given, in every "
                     "directory, as IMAGE: PATH lines.",
                     "dskutil find");
  FindOptions options;
  CollectionArguments images;
  std::string name, type, larger, smaller, newer, older;
  auto* name_option = app.add_option("--name PATTERN", name,
                                     "the file's name: * and ? are wildcards, a to z match "
                                     "either case, \\xHH any byte; DIR/NAME matches a path");
  auto* type_option = app.add_option("--type TYPE", type,
                                     "the type: a number, or a name as ls shows it (basic, "
                                     "code, screen, dir, number-array, zx-basic...)");
  auto* larger_option = app.add_option("--larger N", larger, "longer than N bytes (or NK: N x 1024)");
  auto* smaller_option = app.add_option("--smaller N", smaller, "shorter than N bytes");
  auto* newer_option = app.add_option("--newer DATE", newer,
                                      "saved after DATE (YYYY-MM-DD or YYYY-MM-DDTHH:MM); "
                                      "files with no date never pass");
  auto* older_option = app.add_option("--older DATE", older, "saved before DATE");
  app.add_flag("--hidden", options.hidden, "hidden files only");
  app.add_flag("--protected", options.is_protected, "protected files only");
  app.add_flag("--json", options.json, "one JSON object per file (JSON Lines)");
  add_collection_options(app, images);
  app.add_option("IMAGE", images.images, "the images; - reads their paths from standard input")
      ->required();
  app.footer("Exit status: 0 when a file was found, 1 when none was, 2 when the command line is "
             "wrong or an image could not be read.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Tells an option left out from one given an empty value: without --name the test is none, while
  // an empty --name reaches find_request as an empty string to judge.
  auto given = [](CommandOptions::Option* option, const std::string& value) {
    return option->times_given() > 0 ? std::optional(value) : std::nullopt;
  };
  // The values can be taken only now, as parse_options is what fills the strings and the counts.
  options.name = given(name_option, name);
  options.type = given(type_option, type);
  options.larger = given(larger_option, larger);
  options.smaller = given(smaller_option, smaller);
  options.newer = given(newer_option, newer);
  options.older = given(older_option, older);
  Result<FindRequest> request = find_request(options);
  if (!request) return app.usage_error(request.failure().message);

  bool matched = false;
  int status = for_each_collection_image(images, ImagePart::kDirectory, app.read_layout(), [&](const BatchImage& image) {
    // An image that could not be read comes with no disk, so this must return before the disk is
    // used below.
    if (image.disk == nullptr) return report_unread(image, request->json);
    FindReport found = command_find(*image.disk, image.shown(), *request);
    // Once true it stays true: matches of 0, 3 and 0 over three images still count as a match.
    matched = matched || found.matches > 0;
    return show_report(found.report, "find") == kExitOk;
  });
  return search_status(matched, status == kExitOk ? Outcome::kDone : Outcome::kFailed);
}
