// Findings and actions as lines of text.
#include "commands/finding_text.h"

#include <algorithm>
#include <variant>

#include "commands/file_listing.h"
#include "commands/name_text.h"

std::string message_text(const Message& message) {
  std::string text;
  for (const MessagePart& part : message) {
    if (const std::string* words = std::get_if<std::string>(&part))
      text += *words;
    else
      text += shown_name(std::get<DosName>(part));
  }
  return text;
}

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name) {
  std::string text = printable_path(image) + ": ";
  if (name) text += shown_name(*name) + ": ";
  return text;
}

std::optional<std::string> finding_path(DiskImage& disk, const DirectoryTree& tree,
                                        const Finding& finding) {
  if (!finding.name) return std::nullopt;
  std::string text;
  if (finding.index && *finding.index >= 0 &&
      static_cast<std::size_t>(*finding.index) < tree.parent.size())
    for (int directory : holding_directories(tree, *finding.index)) {
      DosName name;
      std::ranges::copy(entry_name(directory_slot(disk, directory)), name.begin());
      text += shown_name(name) + "/";
    }
  return text + shown_name(*finding.name);
}

std::string line_start(const std::string& image, const std::optional<std::string>& path) {
  std::string text = printable_path(image) + ": ";
  if (path) text += *path + ": ";
  return text;
}
