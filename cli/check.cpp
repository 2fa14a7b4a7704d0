// check: what is wrong with the file system of images, as text or JSON Lines.
#include "cli/commands.h"

#include "cli/batches.h"
#include "commands/finding_text.h"
#include "commands/file_listing.h"
#include "commands/json_writer.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_info.h"
#include "fs/repair.h"

namespace {

bool check_one(const BatchImage& image, bool json, bool& problems) {
  if (!image.disk) return report_unread(image, json);
  std::vector<Finding> findings = check_image(*image.disk);
  add_odd_track_findings(image.form, findings);
  problems = problems || has_problems(findings);
  DirectoryTree tree = read_directory_tree(*image.disk);
  auto path = [&](const Finding& finding) { return finding_path(*image.disk, tree, finding); };
  if (json) {
    JsonWriter line;
    begin_image_object(line, image);
    line.key("findings").begin_array();
    for (const Finding& finding : findings) write_finding_json(line, path(finding), finding);
    line.end_array();
    line.end_object();
    write_json_line(line);
    return true;
  }
  std::string text;
  std::string label = batch_label(image);
  for (const Finding& finding : findings) text += finding_line(label, path(finding), finding);
  print_text(text + check_summary_line(label, findings));
  return true;
}

}  // namespace

int run_check(const CommandArgs& args) {
  CommandOptions app("Checks the file system of images: one line for each thing found wrong.",
                     "dskutil check");
  app.footer("'dskutil map IMAGE' shows where on the disk each file and each fault lies.");
  bool json = false;
  std::vector<std::string> images;
  add_batch_options(app, json, images);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  bool problems = false;
  int status = for_each_image(images, ImagePart::kWhole, [&](const BatchImage& image) {
    return check_one(image, json, problems);
  });
  return status == kExitOk && !problems ? kExitOk : kExitFailed;
}
