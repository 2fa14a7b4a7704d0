// check, repair and undelete: what is wrong with an image, and mending it.
#include "commands/commands.h"

#include <map>

#include "commands/command_support.h"
#include "commands/file_listing.h"
#include "commands/json_writer.h"
#include "fs/file_info.h"
#include "fs/repair.h"

namespace {

// Turns the findings, mendings and refusals of the file-system code into text lines that start
// with the image's path, or into JSON, and into an exit status. Checking only reads:
// for_each_image hands each image to check_one, which adds to one flag shared by the whole run.
// Repair and undelete change a disk inside the callback of change_image and gather their lines in
// a string, printed only once the change has succeeded, so that no line claims what was not
// written.
std::string message_text(const Message& message) {
  std::string text;
  for (const MessagePart& part : message) {
    if (const std::string* words = std::get_if<std::string>(&part))
      text += *words;
    else
      text += shown_name(std::get<DosName>(part));
  }
  return text;
}

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name) {
  std::string text = printable_path(image) + ": ";
  if (name) text += shown_name(*name) + ": ";
  return text;
}

std::string finding_line(const std::string& image, const Finding& finding) {
  return line_start(image, finding.name) + severity_name(finding.severity) + ": " +
         message_text(finding.message) + "\n";
}

std::string summary_line(const std::string& image, const std::vector<Finding>& findings) {
  if (findings.empty()) return printable_path(image) + ": no problems found\n";
  // Indexing the map adds a zero for a severity that was not found, so all three are shown: one
  // error and two notes give "1 error, 0 warnings, 2 notes".
  std::map<Severity, std::size_t> counts;
  for (const Finding& finding : findings) ++counts[finding.severity];
  auto count = [&](Severity severity, const char* word) {
    std::size_t n = counts[severity];
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return printable_path(image) + ": " + count(Severity::kError, "error") + ", " +
         count(Severity::kWarning, "warning") + ", " + count(Severity::kNote, "note") + "\n";
}

// The name key is written for every finding, as null when there is no name, so a reader of the
// JSON can count on it being there.
void write_finding_json(JsonWriter& json, const Finding& finding) {
  json.begin_object();
  json.member("severity", severity_name(finding.severity));
  json.member("code", finding.code);
  if (finding.name) json.member("name", shown_name(*finding.name));
  else json.member("name", nullptr);
  json.member("slot", finding.slot);
  json.member("message", message_text(finding.message));
  json.end_object();
}

// problems is or-ed, so an image without problems does not clear what an earlier one set. The
// return value is kept apart from it: an image that was read gives true whatever was found in it.
bool check_one(const BatchImage& image, bool json, bool& problems) {
  if (!image.disk) return report_unread(image, json);
  std::vector<Finding> findings = check_image(*image.disk);
  problems = problems || has_problems(findings);
  if (json) {
    JsonWriter line;
    line.begin_object();
    line.member("image", image.path);
    line.key("findings").begin_array();
    for (const Finding& finding : findings) write_finding_json(line, finding);
    line.end_array();
    line.end_object();
    write_json_line(line);
    return true;
  }
  std::string text;
  for (const Finding& finding : findings) text += finding_line(image.path, finding);
  print_text(text + summary_line(image.path, findings));
  return true;
}

}  // namespace

int run_check(const CommandArgs& args) {
  CLI::App app("Checks the file system of images: one line for each thing found wrong.",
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

int run_repair(const CommandArgs& args) {
  CLI::App app("Mends what check finds where that can be done without guessing.",
               "dskutil repair");
  std::string path;
  app.add_option("IMAGE", path, "the image")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::string text;
  bool problems = false;
  int status = change_image(path, [&](DiskImage& disk) {
    for (const RepairAction& action : repair_image(disk))
      text += line_start(path, action.name) + "mended: " + message_text(action.message) + "\n";
    // The check runs on the mended disk, so it finds what the repair left. Remaining problems go
    // into the command's exit status and not into the callback's: a failure returned from here
    // would throw the mending away as well.
    std::vector<Finding> left = check_image(disk);
    for (const Finding& finding : left)
      text += line_start(path, finding.name) + "left alone: " + severity_name(finding.severity) +
              ": " + message_text(finding.message) + "\n";
    problems = has_problems(left);
    // unsaved is taken as the sign that repair_image changed something; left-alone lines can still
    // stand before this one.
    if (!disk.unsaved) text += printable_path(path) + ": nothing to mend\n";
    return kExitOk;
  });
  if (status != kExitOk) return status;
  print_text(text);
  return problems ? kExitFailed : kExitOk;
}

int run_undelete(const CommandArgs& args) {
  CLI::App app("Brings erased files back when their chain is whole and their sectors free.",
               "dskutil undelete");
  std::string path;
  std::vector<std::string> names;
  app.add_option("IMAGE", path, "the image")->required();
  app.add_option("NAME", names, "the erased files")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::vector<std::string> patterns = parse_name_arguments(names);
  std::string text;
  int status = change_image(path, [&](DiskImage& disk) {
    bool refused = false;
    std::vector<int> owners = sector_owners(disk);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      std::vector<FileInfo> matches = find_files(disk, patterns[i], true);
      if (matches.empty()) {
        report_error(path, shown_argument(patterns[i]), "no erased file of that name");
        refused = true;
      }
      // A name erased more than once matches several entries: those that cannot be brought
      // back are left as they are, and the name fails only when none can.
      std::vector<std::pair<FileInfo, Message>> left;
      for (const FileInfo& file : matches) {
        // Each file is tested just before its own undelete, so the answer is for the disk with the
        // earlier files already back.
        if (std::optional<Message> reason = undelete_refusal(disk, file.index, owners)) {
          left.emplace_back(file, *reason);
          continue;
        }
        undelete_file(disk, file.index, owners);
        // Read again, because file describes the entry while it was still erased.
        FileInfo back = file_info(disk, file.index, file.slot);
        text += line_start(path, back.name) + "brought back: " + type_name(back.type) + ", " +
                std::to_string(back.length) + " bytes in " + std::to_string(back.sectors) +
                (back.sectors == 1 ? " sector\n" : " sectors\n");
      }
      // Also true when nothing matched, as 0 equals 0; the loop below then has nothing to report.
      // With two matches and one refusal it is false, and the refusal becomes a left-erased line,
      // whose slot number tells entries of one name apart.
      bool none_back = left.size() == matches.size();
      for (const auto& [file, reason] : left) {
        if (none_back)
          report_error(path, shown_name(file.name), "cannot be brought back: " + message_text(reason));
        else
          text += line_start(path, file.name) + "left erased (slot " + std::to_string(file.slot) +
                  "): " + message_text(reason) + "\n";
      }
      refused = refused || none_back;
    }
    // One failed name undoes the whole command: files brought back for other names exist only in
    // memory and are dropped. The loop has still gone through every name, so one run reports each
    // that failed.
    if (refused) {
      report_error(path, "", "nothing was brought back");
      return kExitFailed;
    }
    return kExitOk;
  });
  if (status == kExitOk) print_text(text);
  return status;
}
