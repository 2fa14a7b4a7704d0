// check: what is wrong with an image's file system.
#include "commands/check.h"

#include <map>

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
  // A finding said again in the same words (files of one name with one fault) is one line,
  // where it is first said, with its count.
  std::vector<std::string> lines;
  std::vector<int> times;
  std::map<std::string, std::size_t> said;
  for (const Finding& finding : findings) {
    std::string line = finding_line(label, path(finding), finding);
    auto [at, first] = said.try_emplace(line, lines.size());
    if (!first) {
      ++times[at->second];
      continue;
    }
    lines.push_back(std::move(line));
    times.push_back(1);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (times[i] > 1) lines[i].insert(lines[i].size() - 1, " (" + std::to_string(times[i]) + " times)");
    text += lines[i];
  }
  report.print(text + check_summary_line(label, findings));
  return report;
}
