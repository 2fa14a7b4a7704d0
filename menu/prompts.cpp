// The menu's prompts for host files and names inside the image.
#include "menu/prompts.h"

std::optional<DosName> read_dos_name(Console& con) {
  int c = next_non_newline(con);
  if (c == kEndOfInput) return std::nullopt;
  DosName name;
  name.fill(' ');
  std::size_t count = 0;
  while (c != '\n' && c != kEndOfInput) {
    if (count == kDosNameSize) {
      // The line is longer than a name: the rest of it, and its line end, are consumed.
      while (c != '\n' && c != kEndOfInput) c = read_char(con);
      break;
    }
    name[count++] = static_cast<unsigned char>(c);
    c = read_char(con);
  }
  return name;
}

std::optional<InputFile> open_for_reading(Console& con) {
  std::optional<std::string> name = prompt_word(con, "Open file name:");
  if (!name) return std::nullopt;
  Result<InputFile> input = open_input_file(host_path_from_typed_name(*name));
  if (!input) return std::nullopt;
  return std::move(input).value();
}

Result<OutputFile> open_for_writing(Console& con) {
  std::optional<std::string> name = prompt_word(con, kSaveFilePrompt);
  if (!name) return Failure{};
  return open_output_file(host_path_from_typed_name(*name));
}
