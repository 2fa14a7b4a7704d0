// rmdir: empty subdirectories removed from an image.
#include "commands/rmdir.h"

#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/subdirectories.h"

Result<RmdirRequest> rmdir_request(const RmdirOptions& options) {
  RmdirRequest request{{}, options.slot, options.force};
  if (options.slot) return request;
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  request.patterns = std::move(*patterns);
  return request;
}

Report rmdir(DiskImage& disk, std::string_view image, const RmdirRequest& request) {
  Report report;
  if (std::optional<std::string> refused = directories_refused(disk)) {
    report.error(image, "", *refused);
    return report;
  }
  std::vector<FileInfo> files;
  if (request.slot) {
    if (std::optional<FileInfo> file = file_in_slot(disk, image, *request.slot, false, report))
      files.push_back(std::move(*file));
  } else {
    files = matching_files(disk, image, request.patterns, report);
  }
  // Every directory is judged before any is removed: the one found empty stays so when
  // another removal is refused, and the image is kept only when all are done.
  for (const FileInfo& file : files) {
    if (!is_directory_type(file.type))
      report.error(image, shown_name(file.name), "not a directory");
    else if (Status removed = remove_directory(disk, file.index, request.force); !removed)
      report.error(image, shown_name(file.name), removed.failure().message);
  }
  if (!report.ok()) report.error(image, "", "nothing is removed");
  return report;
}
