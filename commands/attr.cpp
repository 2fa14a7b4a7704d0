// attr: the hidden and protected flags of files set or cleared.
#include "commands/attr.h"

#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"

namespace {

// The flag one of two contradicting choices gives: set, cleared, or none for neither.
std::optional<bool> chosen_flag(bool set, bool clear) {
  // attr_request has refused set and clear together before it calls this, so the order of the two
  // tests decides nothing.
  if (set) return true;
  if (clear) return false;
  return std::nullopt;
}

}  // namespace

Result<AttrRequest> attr_request(const AttrOptions& options) {
  const AttrFieldNames& called = options.called;
  // Either pair is enough to fail, and the message names both pairs whichever one clashed.
  if ((options.hidden && options.visible) || (options.is_protected && options.unprotected))
    return fail(called.hidden + " and " + called.visible + ", or " + called.is_protected +
                " and " + called.unprotected + ", contradict");
  if (!options.hidden && !options.visible && !options.is_protected && !options.unprotected)
    return fail("nothing to change: give " + called.hidden + ", " + called.visible + ", " +
                called.is_protected + " or " + called.unprotected);
  AttrRequest request;
  request.slot = options.slot;
  request.hidden = chosen_flag(options.hidden, options.visible);
  request.is_protected = chosen_flag(options.is_protected, options.unprotected);
  // With a slot the names are not looked at, not even for mistakes, and patterns stays empty.
  if (!options.slot) {
    Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
    if (!patterns) return std::move(patterns).failure();
    request.patterns = std::move(*patterns);
  }
  return request;
}

Report attr(DiskImage& disk, std::string_view image, const AttrRequest& request) {
  Report report;
  std::vector<FileInfo> files;
  if (request.slot) {
    if (std::optional<FileInfo> file = file_in_slot(disk, image, *request.slot, false, report))
      files.push_back(std::move(*file));
  } else {
    files = matching_files(disk, image, request.patterns, report);
  }
  // Finding the files is finished before the first flag is set. With the names A and X, where X
  // matches nothing, the report holds X's error and A keeps its flags.
  if (!report.ok()) return report;
  // A flag the request leaves as none is passed on as none, so setting one flag does not clear the
  // other.
  for (const FileInfo& file : files)
    set_file_flags(disk, file.index, request.hidden, request.is_protected);
  return report;
}
