// repair: what check finds mended where that can be done without guessing.
#include "commands/repair.h"

#include <string>
#include <vector>

#include "commands/ls_text.h"
#include "commands/finding_text.h"
#include "fs/check.h"
#include "fs/repair.h"

Report command_repair(DiskImage& disk, std::string_view image) {
  Report report;
  const std::string shown(image);
  // Whether this repair changed anything, apart from changes made before it.
  bool unsaved_before = disk.unsaved;
  disk.unsaved = false;
  for (const RepairAction& action : repair_image(disk))
    report.print(line_start(shown, action.name) + "mended: " + message_text(action.message) + "\n");
  std::vector<Finding> left = check_image(disk);
  for (const Finding& finding : left) {
    std::string line = line_start(shown, finding.name) + "left alone: " +
                       severity_name(finding.severity) + ": " + message_text(finding.message);
    // A header that differs from its entry says why neither was taken for the other.
    if (finding.code == FindingCode::kHeaderDiffers && finding.index)
      if (std::optional<std::string> why = header_left_reason(disk, left, *finding.index))
        line += " (" + *why + ")";
    report.print(line + "\n");
  }
  if (!disk.unsaved) report.print(printable_path(image) + ": nothing to mend\n");
  disk.unsaved = disk.unsaved || unsaved_before;
  report.keep_changes();
  if (has_problems(left)) report.mark_failed();
  return report;
}
