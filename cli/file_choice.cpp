// The choices of commands/file_choice.h, their failures printed.
#include "cli/file_choice.h"

#include "cli/output.h"

// Runs the library's choices with a report of their own and prints it at once, so callers get only
// the result. The calls that pass a Report reach the library's overloads, not these functions
// again.
std::vector<FileInfo> matching_files(DiskImage& disk, const std::string& image,
                                     const std::vector<std::string>& names, bool& found) {
  Report report;
  std::vector<FileInfo> files = matching_files(disk, std::string_view(image), names, report);
  // The files are returned whether or not there was a failure, so a caller must look at found and
  // not only at whether the list is empty.
  found = report.ok();
  show_report(report, "");
  return files;
}

std::optional<FileInfo> single_matching_file(DiskImage& disk, const std::string& image,
                                             const std::string& name, std::string_view only_one) {
  Report report;
  std::optional<FileInfo> file = single_matching_file(disk, std::string_view(image), name, only_one, report);
  show_report(report, "");
  return file;
}

std::optional<int> chosen_directory(DiskImage& disk, const std::string& image,
                                    const std::string& path) {
  Report report;
  std::optional<int> directory = chosen_directory(disk, std::string_view(image), path, report);
  show_report(report, "");
  return directory;
}
