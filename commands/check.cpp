// check: what is wrong with an image's file system.
#include "commands/check.h"

#include "commands/finding_text.h"
#include "fs/check.h"
#include "fs/subdirectories.h"

Report command_check(const DiskImage& disk, const ShownImage& image, bool json) {
  Report report;
  std::vector<Finding> findings = check_image(disk);
  add_odd_track_findings(image.form, findings);
  if (has_problems(findings)) report.mark_failed();
  DirectoryTree tree = read_directory_tree(disk);
  auto path = [&](const Finding& finding) { return finding_path(disk, tree, finding); };
  if (json) {
    JsonWriter line;
    begin_image_object(line, image);
    line.key("findings").begin_array();
    for (const Finding& finding : findings) write_finding_json(line, path(finding), finding);
    line.end_array();
    line.end_object();
    line.end_line();
    report.print(line.text());
    return report;
  }
  std::string text;
  std::string label(image.label.empty() ? image.path : image.label);
  for (const Finding& finding : findings) text += finding_line(label, path(finding), finding);
  report.print(text + check_summary_line(label, findings));
  return report;
}
