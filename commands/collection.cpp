// What the commands over a whole collection of images share.
#include "commands/collection.h"

#include "commands/ls_text.h"
#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/file_data.h"

std::vector<FileInfo> image_files(DiskImage& disk) {
  return directory_summary(disk, false).files;
}

ComparedContent compared_content(DiskImage& disk, const FileInfo& file) {
  // The one read of a file's content for comparing: a compressed save's decoder goes here.
  ChainData read = read_file_chain(disk, directory_slot(disk, file.index));
  return {std::move(read.data), read.fault};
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
