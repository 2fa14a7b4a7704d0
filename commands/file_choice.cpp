// The files that NAME arguments match.
#include "commands/file_choice.h"

#include <set>

#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/subdirectories.h"

// Turns the names, paths or slot numbers a command was given into entries of a disk, and puts the
// reason for a failure in the caller's Report. Patterns go through matching_files, on which the
// single-file choice rests too; a slot number goes through file_in_slot, which does not look at
// names. Directories are found through the directory tree and come back as slot indexes. A name or
// path that matches nothing gets the closest names of the disk added to its message.
std::string not_found_text(const DiskImage& disk, const std::string& pattern, SuggestAmong among,
                           std::string_view none) {
  std::vector<FileInfo> alike = similar_files(disk, pattern, among);
  std::string text(none);
  for (std::size_t i = 0; i < alike.size(); ++i) {
    // The first name is tested for first, so a lone suggestion gets no "or": three names read ";
    // did you mean 'A', 'B' or 'C'?".
    text += i == 0 ? "; did you mean " : i + 1 == alike.size() ? " or " : ", ";
    text += "'" + file_path_text(alike[i], false) + "'";
  }
  return alike.empty() ? text : text + "?";
}

std::vector<FileInfo> matching_files(const DiskImage& disk, std::string_view image,
                                     const std::vector<std::string>& names, Report& report) {
  std::vector<FileInfo> files;
  // Keyed by slot index: a file that two patterns match is kept once, at the place of its first
  // match.
  std::set<int> taken;
  for (const std::string& name : names) {
    std::vector<FileInfo> matches = find_files(disk, name);
    if (matches.empty())
      report.error(image, shown_pattern(name),
                   not_found_text(disk, name, SuggestAmong::kFiles, "no such file"));
    for (FileInfo& file : matches)
      if (taken.insert(file.index).second) files.push_back(std::move(file));
  }
  return files;
}

std::optional<FileInfo> single_matching_file(const DiskImage& disk, std::string_view image,
                                             const std::string& name, std::string_view only_one,
                                             Report& report) {
  // A report of its own, so that ok() speaks of this lookup alone and not of errors the caller's
  // report may already hold. It is absorbed before the return, or the message would be lost.
  Report found;
  std::vector<FileInfo> files = matching_files(disk, image, {name}, found);
  bool none = !found.ok();
  report.absorb(std::move(found));
  if (none) return std::nullopt;
  if (files.size() > 1) {
    report.error(image, shown_pattern(name),
                 "matches " + std::to_string(files.size()) + " files; " + std::string(only_one));
    return std::nullopt;
  }
  return std::move(files[0]);
}

std::optional<FileInfo> file_in_slot(const DiskImage& disk, std::string_view image, int index,
                                     bool erased, Report& report) {
  // The listing holds in-use and erased entries alike, so the state must match as well as the
  // slot: a slot asked for as in use but now erased is refused.
  for (FileInfo& file : list_files(disk, true))
    if (file.index == index && file.erased == erased) return std::move(file);
  report.error(image, "", erased ? "no erased file of that name" : "no such file");
  return std::nullopt;
}

std::vector<FileInfo> chosen_files(const DiskImage& disk, std::string_view image,
                                   const std::vector<std::string>& patterns,
                                   std::optional<int> slot, Report& report) {
  if (!slot) return matching_files(disk, image, patterns, report);
  std::optional<FileInfo> file = file_in_slot(disk, image, *slot, false, report);
  if (!file) return {};
  return {std::move(*file)};
}

TargetPath split_target(const std::string& bytes) {
  std::vector<std::string> parts = path_parts(bytes);
  // The directory's pattern is what comes before the last part's '/', its escapes kept.
  std::size_t slash = std::string::npos;
  // The character after a backslash is skipped, so an escaped '/' does not split the path.
  // DIR/SUB/NAME gives "DIR/SUB" and "NAME".
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\\') ++i;
    else if (bytes[i] == '/') slash = i;
  }
  if (slash == std::string::npos) return {"", parts.back()};
  return {bytes.substr(0, slash), parts.back()};
}

std::optional<int> chosen_directory(const DiskImage& disk, std::string_view image,
                                    const std::string& path, Report& report) {
  // The top level has no entry, hence -1; an empty optional is kept for failure.
  if (path.empty()) return -1;
  DirectoryTree tree = read_directory_tree(disk);
  std::vector<std::string> parts = path_parts(path);
  std::vector<int> matches;
  // A path may match files too; they are left out here, so that they neither count as a second
  // match nor get returned.
  for (int index : match_path(disk, tree, parts, false))
    if (is_directory_type(entry_type(directory_slot(disk, index)))) matches.push_back(index);
  if (matches.size() == 1) return matches[0];
  report.error(image, shown_pattern(path),
               matches.empty() ? not_found_text(disk, path, SuggestAmong::kDirectories,
                                                "no such directory")
                               : "matches " + std::to_string(matches.size()) +
                                     " directories; give one");
  return std::nullopt;
}
