// info: an image as a whole.
#include "commands/info.h"

#include "commands/ls_text.h"
#include "fs/disk_info.h"

// Reads the disk's figures once through disk_info, then prints them into the report as text or as
// one JSON line with its line feed.
Report command_info(const DiskImage& disk, const ShownImage& image, bool json) {
  Report report;
  DiskInfo figures = disk_info(disk);
  if (!json) {
    report.print(info_text(figures, image.form));
    return report;
  }
  JsonWriter line;
  write_info_json(line, image.path, figures, image.form);
  line.end_line();
  report.print(line.text());
  return report;
}
