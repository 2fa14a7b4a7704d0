// Hard-disk images of BDOS records for the commands: the host file locked for the whole run of
// a command, a change that an earlier command left stopped undone before anything is read, the
// record that an IMAGE argument's part after the colon names (card.hdf:3, card.hdf:GAMES), a
// record opened as an image, and a record written back in place through the journal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/image_files.h"
#include "host/image_journal.h"
#include "host/image_lock.h"
#include "host/result.h"
#include "image/hard_disk.h"
#include "image/image_forms.h"

// Whether the file at path is a hard-disk image: an HDF header, or a raw drive of BDOS records.
// False for anything else, a file that cannot be opened included.
bool is_hard_disk_file(const std::string& path);

// A hard-disk image opened for one command. Readers hold the lock too: a change is written in
// place, so a reader without it could see a record half written.
class OpenHardDisk {
 public:
  // Locks the image at path, undoes or drops what a stopped change left (recovered() says
  // which) and recognises the drive. The failure's message is worded as a command prints it
  // after the image's path; its reason is HardDiskReason for a file that is no drive.
  static Result<std::unique_ptr<OpenHardDisk>> open(const std::string& path);

  const HardDiskLayout& layout() const { return layout_; }
  JournalRecovery recovered() const { return recovered_; }
  FileReader& file() { return *file_; }

  // The record a number or a list name names (find_record).
  Result<std::uint32_t> record(std::string_view which);
  // Opens record `record` in reader as an image of the plain order, named path:record; an
  // unformatted record is refused (kUnformatted) unless `unformatted` allows it.
  Status open_record(ImageReader& reader, std::uint32_t record, bool unformatted = false);
  // Writes the record's new bytes (`before` as it was read, `after` as it is to be) and, when
  // given, its new name in the list, as one change in place through the journal.
  Status write_record(std::uint32_t record, std::span<const std::uint8_t, kImageSize> before,
                      std::span<const std::uint8_t, kImageSize> after,
                      const std::optional<std::string>& name);
  // Writes ranges (of record_changes, name_change and the like) as one change.
  Status write(const std::vector<ByteChange>& changes);

 private:
  OpenHardDisk() = default;
  std::string path_;
  ImageLock lock_;
  std::shared_ptr<HostFileReader> file_;
  HardDiskLayout layout_;
  JournalRecovery recovered_ = JournalRecovery::kNone;
};
