// ls: the files of an image.
#include "commands/ls.h"

#include <algorithm>
#include <set>

#include "commands/file_choice.h"
#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/disk_walk.h"
#include "fs/file_info.h"
#include "fs/repair.h"
#include "fs/subdirectories.h"

Status check_ls_options(const LsOptions& options) {
  if (options.names && options.json) return fail("--names and --json are two ways to list; give one");
  if (Result<std::vector<std::string>> paths = parse_name_arguments(options.paths); !paths)
    return std::move(paths).failure();
  return {};
}

bool ls_reads_whole_image(const LsOptions& options) { return options.all && !options.names; }

namespace {

// The listed files that the paths name, in the listing's order; each path that names none is
// reported. A directory named as it is (no wildcards) stands for the files it holds.
std::vector<FileInfo> named_files(const DiskImage& disk, std::string_view image,
                                  const std::vector<FileInfo>& listed, const LsOptions& options,
                                  Report& report) {
  std::set<int> chosen;
  Result<std::vector<std::string>> paths = parse_name_arguments(options.paths);
  if (!paths) return {};  // check_ls_options refuses them first
  for (const std::string& typed : *paths) {
    std::vector<FileInfo> found = find_files(disk, typed, false);
    if (options.all)
      for (FileInfo& file : find_files(disk, typed, true)) found.push_back(std::move(file));
    if (!has_wildcards(typed) && found.size() == 1 && !found[0].erased &&
        is_directory_type(found[0].type)) {
      found = find_files(disk, typed + "/*", false);
      if (options.all)
        for (FileInfo& file : find_files(disk, typed + "/*", true)) found.push_back(std::move(file));
      if (found.empty()) continue;  // an empty directory: nothing to list, and nothing wrong
    }
    bool any = false;
    for (const FileInfo& file : found)
      if (std::ranges::any_of(listed, [&](const FileInfo& each) { return each.index == file.index; })) {
        chosen.insert(file.index);
        any = true;
      }
    if (!any)
      report.error(image, shown_pattern(typed),
                   not_found_text(disk, typed, SuggestAmong::kFiles,
                                  "no such file (nor an image file of that name to list)"));
  }
  std::vector<FileInfo> files;
  for (const FileInfo& file : listed)
    if (chosen.contains(file.index)) files.push_back(file);
  return files;
}

// With -a, whether undelete can bring each erased entry back.
void mark_recoverable(const DiskImage& disk, std::vector<FileInfo>& files, bool all) {
  std::vector<int> owners = all ? sector_owners(disk) : std::vector<int>{};
  for (FileInfo& file : files)
    if (file.erased) file.recoverable = !undelete_refusal(disk, file.index, owners);
}

}  // namespace

Report command_ls(const DiskImage& disk, const ShownImage& image, const LsOptions& options) {
  Report report;
  auto [info, files] = directory_summary(disk, options.all);
  if (!options.paths.empty()) files = named_files(disk, image.label, files, options, report);
  if (options.names) {
    // Nothing but the paths, as NAME arguments take them: no heading, and the erased entries
    // only with -a.
    std::string text;
    for (const FileInfo& file : files) text += file_path_text(file, false) + "\n";
    report.print(text);
    return report;
  }
  mark_recoverable(disk, files, options.all);
  if (!options.json) {
    report.print(ls_text(info, files, options.all));
    return report;
  }
  JsonWriter line;
  write_ls_json(line, image.path, info, files, options.all, image.form);
  line.end_line();
  report.print(line.text());
  return report;
}

void write_ls_line(JsonWriter& line, const DiskImage& disk, const ShownImage& image,
                   const LsOptions& options) {
  auto [info, files] = directory_summary(disk, options.all);
  mark_recoverable(disk, files, options.all);
  line.clear();
  write_ls_json(line, image.path, info, files, options.all, image.form);
  line.end_line();
}
