// The archive of a disk: its kept files in their folders, and what was lost of damaged ones.
#include "fs/archive.h"

#include <algorithm>
#include <map>

#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "fs/foreign_files.h"

namespace {

// Each kept file in directory order with what it says of itself, its data left for
// archived_data to read when it is written; a damaged one with the length of the bytes before
// its break, or left out where its type cannot hold them.
void keep_files(const DiskImage& disk, Archive& archive, std::vector<FileInfo>& listed) {
  for (const FileInfo& info : list_files(disk, false)) {
    std::optional<ChainFault> fault;
    KeptFile file = *read_kept_file(disk, info.index, &fault);
    if (fault) {
      DamagedFile damaged{.name = info.name,
                          .fault = *fault,
                          .length = data_layout(directory_slot(disk, info.index)).length,
                          .kept = file.data.size(),
                          .stored = file.compressed != 0,
                          .left_out = {}};
      // The length fields follow the bytes kept, as a store sets them from a file's size.
      std::vector<std::uint8_t> data = std::move(file.data);
      Status held = set_kept_data(file, std::move(data));
      if (!held) damaged.left_out = held.failure().message;
      archive.damaged.push_back(std::move(damaged));
      if (!held) continue;
    }
    // Given up by a swap, not shrink_to_fit: built without exceptions, the standard library's
    // shrink_to_fit keeps the capacity, and each archived file would hold its data after all.
    std::vector<std::uint8_t>().swap(file.data);
    archive.files.push_back({"", std::move(file), info.index});
    listed.push_back(info);
  }
}

// Each file's path: the files of each folder (the top one, and one for each directory by its
// slot index) named together, each directory's folder in the folder of the one holding it.
void name_files(Archive& archive, std::vector<FileInfo>& listed, const FolderNaming& naming) {
  std::map<int, std::vector<std::size_t>> in_folder;
  std::map<int, std::size_t> listed_at;  // slot index -> position in listed
  for (std::size_t i = 0; i < listed.size(); ++i) listed_at[listed[i].index] = i;
  // A directory that is not listed (behind the end mark) has its files at the top.
  for (FileInfo& info : listed)
    if (!listed_at.contains(info.parent)) info.parent = -1;
  for (std::size_t i = 0; i < listed.size(); ++i) in_folder[listed[i].parent].push_back(i);
  std::map<int, std::string> folder_of;  // slot index of a directory -> its folder's path
  // Outer folders first: a directory's path needs the one holding it, and its depth bounds it.
  std::vector<std::size_t> order(listed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto depth = [&](std::size_t i) {
    std::size_t levels = 0;
    for (int at = listed[i].parent; at >= 0 && levels <= listed.size(); at = listed[listed_at[at]].parent)
      ++levels;
    return levels;
  };
  std::vector<std::size_t> depths(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) depths[i] = depth(i);
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return depths[i]; });
  std::map<int, std::vector<std::string>> names_in;
  for (auto& [parent, members] : in_folder) {
    std::vector<DosName> names;
    for (std::size_t i : members) names.push_back(listed[i].name);
    names_in[parent] = naming(names);
  }
  for (std::size_t i : order) {
    const FileInfo& info = listed[i];
    const std::vector<std::size_t>& members = in_folder[info.parent];
    std::size_t position = static_cast<std::size_t>(std::ranges::find(members, i) - members.begin());
    std::string host = names_in[info.parent][position];
    auto outer = folder_of.find(info.parent);
    if (outer != folder_of.end()) host = outer->second + "/" + host;
    if (info.type == kTypeDirectory) folder_of[info.index] = host;
    archive.files[i].host_name = host;
  }
}

}  // namespace

Result<Archive> archive_of_image(const DiskImage& disk, const FolderNaming& naming) {
  if (is_bdos_disk(disk))
    return fail(ArchiveFault::kBdosDisk, "a BDOS disk cannot be unpacked");
  Archive archive;
  archive.disk_area = read_disk_area(disk);
  std::vector<FileInfo> listed;  // the files kept, in the archive's order
  keep_files(disk, archive, listed);
  name_files(archive, listed, naming);
  return archive;
}

std::vector<std::uint8_t> archived_data(const DiskImage& disk, const ArchivedFile& file) {
  std::optional<ChainFault> fault;
  std::optional<KeptFile> kept = read_kept_file(disk, file.slot, &fault);
  return kept ? std::move(kept->data) : std::vector<std::uint8_t>{};
}

Status set_kept_data(KeptFile& file, std::vector<std::uint8_t> data) {
  DirectoryEntry entry(file.entry);
  auto length = static_cast<std::uint32_t>(data.size());
  std::uint8_t type = entry_type(entry);
  if (type == kTypeDirectory) return {};  // its folder holds its files, not data
  if (is_foreign_type(type)) {
    if (!set_foreign_length(entry, file.header, length)) {
      if (stored_layout(type, length).chained)
        return fail(ArchiveFault::kZeroLength,
                    "a file of type " + std::to_string(type) +
                        " cannot have 0 bytes: a length of 0 in its entry stands for another");
      return fail(ArchiveFault::kNotWholeSectors,
                  "a file of type " + std::to_string(type) + " is whole 512-byte sectors; its " +
                      std::to_string(length) + " bytes are not a multiple of 512");
    }
    file.data = std::move(data);
    return {};
  }
  std::uint32_t before = entry_length(entry);
  if (file.compressed != 0) {
    if (chain_sector_count(length, kHeaderSize) >= chain_sector_count(before, kHeaderSize))
      return fail(ArchiveFault::kNotCompressed,
                  "saved compressed, but its " + std::to_string(length) +
                      " bytes fill the sectors of its whole length of " + std::to_string(before) +
                      " bytes, so they would be read as a plain save");
    file.data = std::move(data);
    return {};
  }
  if (before != length) {
    set_entry_length(entry, length);
    if (header_length(file.header) == before) set_header_length(file.header, length);
  }
  file.data = std::move(data);
  return {};
}
