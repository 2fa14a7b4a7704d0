// rm: files erased from an image.
#include "commands/rm.h"

#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

Result<RmRequest> rm_request(const RmOptions& options) {
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  return RmRequest{std::move(*patterns), options.force, options.slot};
}

Report rm(DiskImage& disk, std::string_view image, const RmRequest& request) {
  Report report;
  for (const FileInfo& file : chosen_files(disk, image, request.patterns, request.slot, report)) {
    // Erasing a directory's entry would leave its files naming a directory that is gone.
    if (file.type == kTypeDirectory) {
      report.error(image, shown_name(file.name), "a directory; rmdir removes it when empty");
      continue;
    }
    if (Status erased = erase_file(disk, file.index, request.force); !erased)
      report.error(image, shown_name(file.name), erased.failure().message);
  }
  if (!report.ok()) report.error(image, "", "nothing is erased");
  return report;
}
