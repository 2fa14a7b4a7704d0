// undelete: erased files brought back.
#include "commands/undelete.h"

#include <utility>

#include "commands/file_choice.h"
#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "fs/file_info.h"
#include "fs/repair.h"

namespace {

// Brings back what it can of the erased entries one name matched; false when it could bring
// back none of them.
bool bring_back(DiskImage& disk, const std::string& image, const std::vector<FileInfo>& matches,
                std::vector<int>& owners, Report& report) {
  // Refusals are held back until the loop ends, since their wording depends on whether any other
  // match of the same name came back.
  std::vector<std::pair<FileInfo, Message>> left;
  for (const FileInfo& file : matches) {
    // Each entry is judged just before its own undelete, not all of them up front, so the check
    // sees the disk as the earlier undeletes left it.
    if (std::optional<Message> reason = undelete_refusal(disk, file.index, owners)) {
      left.emplace_back(file, *reason);
      continue;
    }
    undelete_file(disk, file.index, owners);
    // The entry is read again after the undelete, so the printed line describes it as it now
    // stands in the directory.
    FileInfo back = file_info(disk, file.index, file.slot);
    report.print(line_start(image, back.name) + "brought back: " + type_name(back.type) + ", " +
                 std::to_string(back.length) + " bytes in " + std::to_string(back.sectors) +
                 (back.sectors == 1 ? " sector\n" : " sectors\n"));
  }
  // With two matches and one refusal, 1 is not 2, so the refusal is only printed and the name
  // succeeds. Callers pass at least one match; an empty list would count as a failure.
  bool none_back = left.size() == matches.size();
  for (const auto& [file, reason] : left) {
    if (none_back)
      report.error(image, shown_name(file.name), "cannot be brought back: " + message_text(reason));
    else
      report.print(line_start(image, file.name) + "left erased (slot " +
                   std::to_string(file.slot) + "): " + message_text(reason) + "\n");
  }
  return !none_back;
}

}  // namespace

// A slot takes precedence: the names are then neither parsed nor checked, and the patterns stay
// empty.
Result<UndeleteRequest> undelete_request(const UndeleteOptions& options) {
  UndeleteRequest request{{}, options.slot};
  if (options.slot) return request;
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  request.patterns = std::move(*patterns);
  return request;
}

Report command_undelete(DiskImage& disk, std::string_view image, const UndeleteRequest& request) {
  Report report;
  const std::string shown(image);
  // Worked out once and passed by reference through every check and undelete of this run.
  std::vector<int> owners = sector_owners(disk);
  bool refused = false;
  if (request.slot) {
    // An empty result goes straight to the closing error below; file_in_slot has the report to say
    // why.
    std::optional<FileInfo> file = file_in_slot(disk, image, *request.slot, true, report);
    refused = !file || !bring_back(disk, shown, {*file}, owners, report);
  }
  for (const std::string& pattern : request.patterns) {
    std::vector<FileInfo> matches = find_files(disk, pattern, true);
    if (matches.empty()) {
      report.error(image, shown_pattern(pattern),
                   not_found_text(disk, pattern, SuggestAmong::kErasedFiles,
                                  "no erased file of that name"));
      // The loop goes on after a failed name, so one run reports every name that fails.
      refused = true;
      continue;
    }
    if (!bring_back(disk, shown, matches, owners, report)) refused = true;
  }
  // Other names may already have been brought back in the disk in memory by now. The failed report
  // is what tells the caller not to keep those changes.
  if (refused) report.error(image, "", "nothing was brought back");
  return report;
}
