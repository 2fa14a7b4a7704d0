// mkdir: a new, empty subdirectory in an image.
#include "commands/mkdir.h"

#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "fs/file_changes.h"

// Splits a typed path into a parent directory and a checked new name, then makes the directory
// under that parent. What can be refused without a disk is refused here, before command_mkdir
// looks at the image.
Result<MkdirRequest> mkdir_request(const MkdirOptions& options) {
  Result<std::string> path = parse_path_argument(options.path);
  if (!path) return std::move(path).failure();
  TargetPath target = split_target(*path);
  Result<DosName> name = new_file_name(target.name, shown_name(target.name));
  if (!name) return std::move(name).failure();
  return MkdirRequest{std::move(*path), std::move(target.directory), *name};
}

Report command_mkdir(DiskImage& disk, std::string_view image, const MkdirRequest& request) {
  Report report;
  std::optional<int> parent = chosen_directory(disk, image, request.directory, report);
  // chosen_directory was handed the report, so its refusal is already there.
  if (!parent) return report;
  if (Result<int> made = make_directory(disk, request.name, *parent); !made)
    report.error(image, shown_pattern(request.path), made.failure().message);
  return report;
}
