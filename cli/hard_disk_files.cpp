// Hard-disk images for the commands: locked, recovered, recognised, read by record and written
// back in place.
#include "cli/hard_disk_files.h"

bool is_hard_disk_file(const std::string& path) {
  Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
  if (!file) return false;
  Result<HardDiskLayout> layout = recognise_hard_disk(**file);
  return layout || layout.failure().reason_as<HardDiskReason>() != HardDiskReason::kNotHardDisk;
}

Result<std::unique_ptr<OpenHardDisk>> OpenHardDisk::open(const std::string& path) {
  std::unique_ptr<OpenHardDisk> disk(new OpenHardDisk);
  disk->path_ = path;
  if (Status locked = lock_image_file(path, disk->lock_); !locked)
    return fail((locked.failure().reason_as<HostReason>() == HostReason::kCannotOpen
                     ? "cannot open: "
                     : "cannot lock the image: ") +
                locked.failure().message);
  if (!disk->lock_.held()) return fail("not a disk image: not a regular file");
  Result<JournalRecovery> recovered = recover_image_journal(path, disk->lock_);
  if (!recovered) return std::move(recovered).failure();
  disk->recovered_ = *recovered;
  Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
  if (!file) return std::move(file).failure();
  disk->file_ = std::move(*file);
  Result<HardDiskLayout> layout = recognise_hard_disk(*disk->file_);
  if (!layout) return std::move(layout).failure();
  disk->layout_ = *layout;
  return disk;
}

Result<std::uint32_t> OpenHardDisk::record(std::string_view which) {
  return find_record(*file_, layout_, which);
}

Status OpenHardDisk::open_record(ImageReader& reader, std::uint32_t record, bool unformatted) {
  if (!unformatted) {
    if (Status formatted = require_formatted(*file_, layout_, record); !formatted) return formatted;
  }
  reader.ask_layout(ImageLayout::kPlain);
  return reader.open(std::make_unique<RecordFile>(file_, layout_, record),
                     path_ + ":" + std::to_string(record), std::nullopt);
}

Status OpenHardDisk::write_record(std::uint32_t record,
                                  std::span<const std::uint8_t, kImageSize> before,
                                  std::span<const std::uint8_t, kImageSize> after,
                                  const std::optional<std::string>& name) {
  Result<std::vector<ByteChange>> changes = record_changes(layout_, record, before, after);
  if (!changes) return std::move(changes).failure();
  if (name) {
    Result<ByteChange> named = name_change(layout_, record, *name);
    if (!named) return std::move(named).failure();
    changes->push_back(std::move(*named));
  }
  return write(*changes);
}

Status OpenHardDisk::write(const std::vector<ByteChange>& changes) {
  std::vector<PlacedBytes> placed;
  placed.reserve(changes.size());
  for (const ByteChange& change : changes) placed.push_back({change.offset, change.bytes});
  return change_image_in_place(path_, lock_, placed);
}
