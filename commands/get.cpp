// get: files copied out of an image.
#include "commands/get.h"

#include <optional>
#include <utility>

#include "commands/file_choice.h"
#include "commands/finding_text.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "fs/chain.h"
#include "fs/file_content.h"
#include "fs/file_info.h"
#include "fs/subdirectories.h"

namespace {

// The folders below the place the files go that a file goes into, one name a level.
using FolderParts = std::vector<std::string>;

struct Placed {
  FileInfo file;
  FolderParts folder;
};

// The files to copy, each with the folder it goes into: a directory's files go into a folder of
// its name inside the one it goes into, and so on down its tree; the folders are made in the
// sink. False, reported, when one cannot be made.
bool place_files(const DiskImage& disk, std::string_view image, const std::vector<FileInfo>& files,
                 FileSink& sink, std::vector<Placed>& placed, Report& report) {
  DirectoryTree tree = read_directory_tree(disk);
  std::vector<bool> visited(tree.parent.size(), false);
  std::vector<std::pair<int, FolderParts>> pending;  // directories still to open
  for (const FileInfo& file : files) {
    if (file.type == kTypeDirectory) pending.emplace_back(file.index, FolderParts{});
    else placed.push_back({file, {}});
  }
  // Each directory is opened once, so a damaged tree cannot make this go on.
  for (std::size_t next = 0; next < pending.size(); ++next) {
    auto [index, inner] = pending[next];
    if (visited[static_cast<std::size_t>(index)]) continue;
    visited[static_cast<std::size_t>(index)] = true;
    inner.push_back(safe_host_name(trimmed_name(entry_name(directory_slot(disk, index)))));
    if (Status made = sink.folder(inner); !made) {
      report.error(image, "", made.failure().message);
      return false;
    }
    for (int held : directory_contents(disk, tree, index)) {
      FileInfo info = file_info(disk, held, 0);
      if (info.type == kTypeDirectory) pending.emplace_back(held, inner);
      else placed.push_back({std::move(info), inner});
    }
  }
  return true;
}

}  // namespace

Result<GetRequest> get_request(const GetOptions& options) {
  Result<std::vector<std::string>> patterns = parse_name_arguments(options.names);
  if (!patterns) return std::move(patterns).failure();
  return GetRequest{std::move(*patterns), options.salvage, options.one_file, options.stored,
                    options.slot};
}

Report command_get(const DiskImage& disk, std::string_view image, const GetRequest& request, FileSink& sink) {
  Report report;
  std::vector<FileInfo> chosen =
      chosen_files(disk, image, request.patterns, request.slot, report);
  if (request.one_file && chosen.size() == 1 && chosen[0].type == kTypeDirectory) {
    report.error(image, shown_name(chosen[0].name), "a directory; -C writes its files into a folder");
    return report;
  }
  if (request.one_file && chosen.size() > 1) {
    report.error(image, shown_pattern(request.patterns[0]),
                 "matches " + std::to_string(chosen.size()) + " files; -o writes one");
    return report;
  }
  if (chosen.empty()) return report;
  if (Status place = sink.folder({}); !place) {
    report.error(image, "", place.failure().message);
    return report;
  }
  std::vector<Placed> files;
  if (!place_files(disk, image, chosen, sink, files, report)) return report;
  // One file's bytes at a time: each is written before the next is read.
  for (auto& [file, folder] : files) {
    EntryView entry = directory_slot(disk, file.index);
    FileContent read = request.stored ? read_stored_content(disk, entry) : read_file_content(disk, entry);
    std::string shown = shown_name(file.name);
    if (!read.whole() && !request.salvage) {
      report.error(image, shown,
                   damaged_content_text(read, "nothing is copied (--salvage copies what can be read)"));
      continue;
    }
    if (!read.whole()) report.error(image, shown, salvaged_content_text(read, file.length));
    FolderParts parts = std::move(folder);
    parts.push_back(safe_host_name(trimmed_name(file.name)));
    if (Status written = sink.file(parts, read.data); !written)
      report.error(image, shown, written.failure().message);
  }
  return report;
}
