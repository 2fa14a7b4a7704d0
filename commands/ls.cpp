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

namespace {

// The directory's figures and files, the erased ones with whether undelete can bring each back.
DirectorySummary listed_files(const DiskImage& disk, bool all) {
  DirectorySummary summary = directory_summary(disk, all);
  std::vector<int> owners = all ? sector_owners(disk) : std::vector<int>{};
  for (FileInfo& file : summary.files)
    if (file.erased) file.recoverable = !undelete_refusal(disk, file.index, owners);
  return summary;
}

}  // namespace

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
  if (options.json) {
    JsonWriter line;
    write_ls_line(line, disk, image, options);
    report.print(line.text());
    return report;
  }
  auto [info, files] = listed_files(disk, options.all);
  report.print(ls_text(info, files, options.all));
  return report;
}

void write_ls_line(JsonWriter& line, const DiskImage& disk, const ShownImage& image,
                   const LsOptions& options) {
  auto [info, files] = listed_files(disk, options.all);
  line.clear();
  write_ls_json(line, image.path, info, files, options.all, image.form);
  line.end_line();
}
