// The data of a file copied out of an image.
#include "commands/copy_out.h"

#include "commands/name_text.h"
#include "commands/output.h"
#include "fs/file_data.h"

std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file) {
  std::optional<std::vector<std::uint8_t>> data =
      read_file_contents(disk, directory_slot(disk, file.index));
  if (!data)
    report_error(image, shown_name(file.name),
                 "the sector chain is damaged; nothing is copied");
  return data;
}
