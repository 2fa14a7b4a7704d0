// Names like the one typed.
#include "fs/name_suggestions.h"

#include <algorithm>
#include <string>

#include "fs/names.h"
#include "fs/subdirectories.h"

namespace {

// The path of a file as its bytes: the directories that hold it and its name, each without
// trailing spaces, joined by '/'.
std::string path_bytes(const FileInfo& file) {
  std::string path;
  for (const DosName& directory : file.directories) {
    std::span<const std::uint8_t> name = trimmed_name(directory);
    path.append(name.begin(), name.end());
    path.push_back('/');
  }
  std::span<const std::uint8_t> name = trimmed_name(file.name);
  path.append(name.begin(), name.end());
  return path;
}

// A path split before its last name: the directories' part (with its '/') and the name.
std::pair<std::string_view, std::string_view> split_last(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Edits (a byte left out, added or changed, or two side by side swapped) from a to b, or more
// than `most` once it is plainly more.
std::size_t edits_between(std::string_view a, std::string_view b, std::size_t most) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) return most + 1;
  // Three rows of the table of distances: the one being made and the two before it.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], before[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    if (least > most) return most + 1;
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::size_t edits_allowed(std::size_t length) {
  if (length < 5) return 0;
  return length < 8 ? 1 : 2;
}

std::vector<FileInfo> candidates(const DiskImage& disk, SuggestAmong among) {
  std::vector<FileInfo> files = list_files(disk, among == SuggestAmong::kErasedFiles);
  place_files(disk, files);
  std::erase_if(files, [&](const FileInfo& file) {
    switch (among) {
      case SuggestAmong::kFiles: return file.erased;
      case SuggestAmong::kErasedFiles: return !file.erased;
      case SuggestAmong::kDirectories: return file.erased || !is_directory_type(file.type);
    }
    return true;
  });
  return files;
}

}  // namespace

std::string loose_name(std::string_view name) {
  std::string loose;
  for (char c : name)
    if (c != ' ' && c != '.') loose.push_back(static_cast<char>(fold_letter(static_cast<unsigned char>(c))));
  return loose;
}

std::vector<FileInfo> similar_files(const DiskImage& disk, std::string_view typed,
                                    SuggestAmong among, std::size_t most) {
  std::string wanted = loose_name(typed);
  auto [wanted_directory, wanted_name] = split_last(wanted);
  std::vector<FileInfo> files = candidates(disk, among);
  std::vector<std::string> paths;
  for (const FileInfo& file : files) paths.push_back(loose_name(path_bytes(file)));
  std::vector<FileInfo> alike;
  auto keep_where = [&](auto alike_enough) {
    for (std::size_t i = 0; i < files.size() && alike.size() < most; ++i)
      if (alike_enough(i)) alike.push_back(files[i]);
  };
  bool pattern = has_wildcards(typed);
  keep_where([&](std::size_t i) {
    return pattern ? wildcard_match(paths[i], wanted) : paths[i] == wanted;
  });
  if (!alike.empty() || pattern) return alike;
  // A name typed without its directory: the files of that name in any directory.
  if (wanted_directory.empty())
    keep_where([&](std::size_t i) { return split_last(paths[i]).second == wanted; });
  if (!alike.empty()) return alike;
  // A name a letter or two off, in the directory typed.
  std::size_t fewest = edits_allowed(wanted_name.size());
  std::vector<std::size_t> edits(files.size(), fewest + 1);
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto [directory, name] = split_last(paths[i]);
    if (directory != wanted_directory) continue;
    edits[i] = edits_between(name, wanted_name, fewest);
    fewest = std::min(fewest, edits[i]);
  }
  keep_where([&](std::size_t i) { return edits[i] == fewest; });
  return alike;
}
