// Copying a file out of the image: the name search and the chain walk.
#include "fs/file_data.h"

#include <algorithm>

#include "fs/foreign_files.h"

std::optional<int> find_slot_by_name(DiskImage& disk, const DosName& name) {
  for (int index = 0; index < slot_count(disk); ++index)
    if (name_matches(entry_name(directory_slot(disk, index)), name)) return index;
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> read_file_data(const DiskImage& disk,
                                                        DirectoryEntry entry) {
  return read_chain_data(disk, entry, entry_length(entry), kHeaderSize);
}

std::optional<std::vector<std::uint8_t>> read_file_contents(const DiskImage& disk,
                                                            DirectoryEntry entry) {
  if (is_foreign_type(entry_type(entry))) return read_foreign_file_data(disk, entry);
  return read_file_data(disk, entry);
}
