// The data of a file copied out of an image.
#include "cli/copy_out.h"

#include "commands/name_text.h"
#include "cli/output.h"
#include "fs/file_data.h"

// Follows the file's sector chain from its directory slot and moves the bytes out; a fault in the
// chain is printed and gives none, never partial data.
std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file) {
  ChainData read = read_file_chain(disk, directory_slot(disk, file.index));
  if (read.fault) {
    report_error(image, shown_name(file.name), damaged_file_text(*read.fault, "nothing is copied"));
    return std::nullopt;
  }
  return std::move(read.data);
}
