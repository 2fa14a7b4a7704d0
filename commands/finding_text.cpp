// Findings and actions as lines of text.
#include "commands/finding_text.h"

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
