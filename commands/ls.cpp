// ls: the files of an image.
#include "commands/ls.h"

#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/disk_walk.h"
#include "fs/file_info.h"
#include "fs/repair.h"

Status check_ls_options(const LsOptions& options) {
  if (options.names && options.json) return fail("--names and --json are two ways to list; give one");
  return {};
}

bool ls_reads_whole_image(const LsOptions& options) { return options.all && !options.names; }

Report command_ls(const DiskImage& disk, const ShownImage& image, const LsOptions& options) {
  Report report;
  if (options.names) {
    // Nothing but the names: no heading, and the erased entries only with -a.
    std::string text;
    for (const FileInfo& file : directory_summary(disk, options.all).files)
      text += shown_name(file.name) + "\n";
    report.print(text);
    return report;
  }
  auto [info, files] = directory_summary(disk, options.all);
  std::vector<int> owners = options.all ? sector_owners(disk) : std::vector<int>{};
  for (FileInfo& file : files)
    if (file.erased) file.recoverable = !undelete_refusal(disk, file.index, owners);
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
