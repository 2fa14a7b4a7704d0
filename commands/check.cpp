// check: what is wrong with the file system of images, as text or JSON Lines.
#include "commands/commands.h"

#include <map>

#include "commands/batches.h"
#include "commands/finding_text.h"
#include "commands/file_listing.h"
#include "commands/json_writer.h"
#include "commands/name_text.h"
#include "commands/options.h"
#include "commands/output.h"
#include "fs/file_info.h"
#include "fs/repair.h"

namespace {

std::string finding_line(const std::string& image, const std::optional<std::string>& path,
                         const Finding& finding) {
  return line_start(image, path) + severity_name(finding.severity) + ": " +
         message_text(finding.message) + "\n";
}

std::string summary_line(const std::string& image, const std::vector<Finding>& findings) {
  if (findings.empty()) return printable_path(image) + ": no problems found\n";
  std::map<Severity, std::size_t> counts;
  for (const Finding& finding : findings) ++counts[finding.severity];
  auto count = [&](Severity severity, const char* word) {
    std::size_t n = counts[severity];
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return printable_path(image) + ": " + count(Severity::kError, "error") + ", " +
         count(Severity::kWarning, "warning") + ", " + count(Severity::kNote, "note") + "\n";
}

void write_finding_json(JsonWriter& json, const std::optional<std::string>& path,
                        const Finding& finding) {
  json.begin_object();
  json.member("severity", severity_name(finding.severity));
  json.member("code", finding.code);
  if (finding.name) json.member("name", shown_name(*finding.name));
  else json.member("name", nullptr);
  if (path) json.member("path", *path);
  else json.member("path", nullptr);
  json.member("slot", finding.slot);
  json.member("message", message_text(finding.message));
  json.end_object();
}

// A warning for each track of the file that this file system cannot hold: what the form
// lacks there reads as zero, and a change that would write there is refused.
void add_odd_track_findings(const ImageForm* form, std::vector<Finding>& findings) {
  if (form == nullptr) return;
  for (TrackNumber track : form->odd_tracks) {
    Finding finding;
    finding.severity = Severity::kWarning;
    finding.code = "odd_track";
    finding.message = {"track " + std::to_string(track) +
                       " of the file is not ten 512-byte sectors numbered 1 to 10 (copy "
                       "protection, or sectors missing or odd): what it lacks reads as zero, and "
                       "it is never written"};
    findings.push_back(std::move(finding));
  }
}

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
  print_text(text + summary_line(label, findings));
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
