// The data of a file copied out of an image.
#include "commands/copy_out.h"

#include "commands/name_text.h"
#include "commands/output.h"
#include "fs/file_data.h"

// Words the messages for files with a damaged chain and reads a file's data for copying, all or
// nothing: file_data reports a fault through damaged_file_text and gives up the bytes.
std::string damaged_file_text(const ChainFault& fault, std::string_view done) {
  return chain_fault_text(fault) + "; " + std::string(done);
}

std::string salvaged_file_text(const ChainFault& fault, std::uint64_t kept, std::uint64_t length) {
  if (kept == 0)
    return chain_fault_text(fault) + "; none of its " + std::to_string(length) +
           " bytes can be read";
  // With 510 kept of 1000, the message ends "490 lost"; the subtraction is unsigned, so `kept`
  // must not exceed `length`.
  return chain_fault_text(fault) + "; the first " + std::to_string(kept) + " of its " +
         std::to_string(length) + " bytes are kept, " + std::to_string(length - kept) + " lost";
}

std::optional<std::vector<std::uint8_t>> file_data(DiskImage& disk, const std::string& image,
                                                   const FileInfo& file) {
  ChainData read = read_file_chain(disk, directory_slot(disk, file.index));
  if (read.fault) {
    report_error(image, shown_name(file.name), damaged_file_text(*read.fault, "nothing is copied"));
    return std::nullopt;
  }
  // An empty vector still counts as success; only nullopt means a fault.
  return std::move(read.data);
}
