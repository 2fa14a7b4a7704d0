// What the commands over a whole collection of images share.
#include "commands/collection.h"

#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/chain.h"
#include "fs/compressed_save.h"
#include "fs/file_data.h"

std::vector<FileInfo> image_files(const DiskImage& disk) {
  return directory_summary(disk, false).files;
}

ComparedContent compared_content(const DiskImage& disk, const FileInfo& file) {
  EntryView entry = directory_slot(disk, file.index);
  // A compressed save's chain holds the packed bytes alone: two saves of the same content in
  // different modes, or one saved plainly, are the same file.
  if (std::optional<CompressedSave> save = compressed_save(disk, entry)) {
    Result<std::vector<std::uint8_t>> decoded = read_compressed_save(disk, entry, *save);
    if (!decoded) return {{}, decoded.failure().message};
    return {std::move(*decoded), std::nullopt};
  }
  ChainData read = read_file_chain(disk, entry);
  std::optional<std::string> fault;
  if (read.fault) fault = chain_fault_text(*read.fault);
  return {std::move(read.data), std::move(fault)};
}

std::string shown_path(const FileInfo& file) { return file_path_text(file, true); }

std::string file_line(const ShownImage& image, const FileInfo& file) {
  return printable_path(image.label.empty() ? image.path : image.label) + ": " + shown_path(file);
}

std::string path_key(const FileInfo& file) {
  std::string key;
  auto add = [&](const DosName& name) {
    for (std::uint8_t byte : trimmed_name(name)) key.push_back(static_cast<char>(fold_letter(byte)));
  };
  for (const DosName& directory : file.directories) {
    add(directory);
    // A byte that no name holds as a separator: a name may hold '/' itself.
    key.push_back('\0');
  }
  add(file.name);
  return key;
}

void begin_file_object(JsonWriter& json, const ShownImage& image, const FileInfo& file) {
  begin_image_object(json, image);
  json.key("file");
  write_file_object(json, file);
}

int search_status(bool matched, Outcome outcome) {
  if (outcome != Outcome::kDone) return 2;
  return matched ? 0 : 1;
}
