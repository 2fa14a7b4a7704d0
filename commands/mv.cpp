// mv: a file of an image renamed.
#include "commands/mv.h"

#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "commands/new_names.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

// Reads the options into a request, then finds one file by slot or pattern and renames it by its
// index. With a slot, old_name is not parsed, so even a malformed one passes and the pattern stays
// empty.
Result<MvRequest> mv_request(const MvOptions& options) {
  MvRequest request;
  request.slot = options.slot;
  if (!options.slot) {
    Result<std::string> pattern = parse_path_argument(options.old_name);
    if (!pattern) return std::move(pattern).failure();
    request.pattern = std::move(*pattern);
  }
  Result<DosName> name = new_file_name(options.new_name);
  if (!name) return std::move(name).failure();
  request.new_name = *name;
  return request;
}

Report mv(DiskImage& disk, std::string_view image, const MvRequest& request) {
  Report report;
  // Either lookup puts its refusal in the report, so an empty result needs no further message.
  std::optional<FileInfo> file =
      request.slot ? file_in_slot(disk, image, *request.slot, false, report)
                   : single_matching_file(disk, image, request.pattern, "mv renames one", report);
  if (!file) return report;
  // The error is filed under the new name, as in "code2: another file has the new name".
  if (Status renamed = rename_file(disk, file->index, request.new_name); !renamed)
    report.error(image, shown_name(request.new_name), renamed.failure().message);
  return report;
}
