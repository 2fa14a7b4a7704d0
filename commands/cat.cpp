// cat: files' data bytes, one after the other.
#include "commands/cat.h"

#include "commands/file_choice.h"
#include "commands/finding_text.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "fs/file_content.h"
#include "fs/file_info.h"

namespace {

FileContent read_content(const DiskImage& disk, const FileInfo& file, bool stored) {
  EntryView entry = directory_slot(disk, file.index);
  return stored ? read_stored_content(disk, entry) : read_file_content(disk, entry);
}

}  // namespace

Result<CatRequest> cat_request(const CatOptions& options) {
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  return CatRequest{std::move(*patterns), options.stored};
}

Report command_cat(const DiskImage& disk, std::string_view image, const CatRequest& request, FileSink& sink) {
  Report report;
  std::vector<FileInfo> files = matching_files(disk, image, request.patterns, report);
  // The chains are judged before a byte is written, so that the output is all the files or
  // nothing, while only one file's data is held at a time: a chain is read twice, which costs
  // less than holding every file.
  for (const FileInfo& file : files) {
    if (file.type == kTypeDirectory) {
      report.error(image, shown_name(file.name), "a directory, which has no bytes; get copies its files");
      continue;
    }
    FileContent read = read_content(disk, file, request.stored);
    if (!read.whole())
      report.error(image, shown_name(file.name), damaged_content_text(read, "nothing is copied"));
  }
  if (!report.ok()) return report;
  for (const FileInfo& file : files) {
    FileContent read = read_content(disk, file, request.stored);
    std::string part = safe_host_name(trimmed_name(file.name));
    if (Status written = sink.file(std::span(&part, 1), read.data); !written) {
      report.error(image, shown_name(file.name), written.failure().message);
      break;
    }
  }
  return report;
}
