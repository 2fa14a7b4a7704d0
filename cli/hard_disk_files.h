// Hard-disk images of BDOS records for the shell: the host file locked once for the whole run
// of the program, a change that an earlier command left stopped undone before anything is
// read, the record that an IMAGE argument's part after the colon names (card.hdf:3,
// card.hdf:GAMES), a record opened as an image, and a record written back in place through the
// journal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "host/host_file.h"
#include "host/image_journal.h"
#include "host/image_lock.h"
#include "host/result.h"
#include "image/disk_image.h"
#include "image/hard_disk.h"
#include "image/image_forms.h"

// Whether the file at path is a hard-disk image: an HDF header, or a raw drive of BDOS records.
// False for anything else, a file that cannot be opened included.
bool is_hard_disk_file(const std::string& path);

// An IMAGE argument that names a hard-disk image: the host file, and what follows its colon
// (a record's number or name, or * for every formatted record), none for the whole image.
struct HardDiskArgument {
  std::string file;
  std::optional<std::string> record;
};
// The argument's hard-disk image, split as image_argument splits ARCHIVE:MEMBER; none when the
// file it names is no hard disk.
std::optional<HardDiskArgument> hard_disk_argument(const std::string& argument);
// The same only for an argument that names a record (PATH:N, PATH:NAME): a plain path is never
// opened to be asked, so a command that writes it opens it first under its lock.
std::optional<HardDiskArgument> hard_disk_record_argument(const std::string& argument);

// What stands after the colon for every formatted record of an image, in ls, info and check.
inline constexpr std::string_view kEveryRecord = "*";

// A hard-disk image opened for the run. Readers hold the lock too: a change is written in
// place, so a reader without it could see a record half written.
class OpenHardDisk {
 public:
  // Locks the image at path, undoes or drops what a stopped change left (recovered() says
  // which) and recognises the drive. The failure's message is worded as a command prints it
  // after the image's path; its reason is HardDiskReason for a file that is no drive.
  static Result<std::unique_ptr<OpenHardDisk>> open(const std::string& path);
  // The same with the image's lock taken already.
  static Result<std::unique_ptr<OpenHardDisk>> open(const std::string& path, ImageLock lock);

  const std::string& path() const { return path_; }
  const HardDiskLayout& layout() const { return layout_; }
  JournalRecovery recovered() const { return recovered_; }
  FileReader& file() { return *file_; }
  std::shared_ptr<FileReader> shared_file() { return file_; }

  // The record a number or a list name names (find_record).
  Result<std::uint32_t> record_number(std::string_view which);
  // Opens record `record` in reader as an image of the plain order, named path:record, its
  // form saying which record it is; an unformatted record is refused (kUnformatted) unless
  // `unformatted` allows it.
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
  std::optional<ImageLock> lock_;
  std::shared_ptr<HostFileReader> file_;
  HardDiskLayout layout_;
  JournalRecovery recovered_ = JournalRecovery::kNone;
};

// The hard-disk image at path as this run has it: opened (OpenHardDisk::open) the first time
// it is named, by any path to the same file, and kept, its lock held, until the program ends,
// so that a command naming two records of one image takes its lock once and never waits on
// itself. What the recovery did is noted in `notes` that first time.
Result<OpenHardDisk*> hard_disk_of_run(const std::string& path, Report& notes);
// The same for an image whose lock the caller has taken: kept with it, when the run has not
// opened the image already.
Result<OpenHardDisk*> hard_disk_of_run(const std::string& path, ImageLock lock, Report& notes);

// Whether this run holds the hard-disk image at path open (and locked): it cannot be replaced
// by a new file while it is read.
bool held_by_run(const std::string& path);

// Closes the hard-disk image at path for the rest of the run and lets go of its lock, for a
// command that has read what it needs of it (cp's source) before it takes another image's.
// Nothing that this run opened of the image may be used after.
void let_go_of_hard_disk(const std::string& path);

// A record named for a command that reads it: the image for the run, and the record's number.
struct NamedRecord {
  OpenHardDisk* disk = nullptr;
  std::uint32_t record = 0;
};
// The record that `argument` (PATH:N or PATH:NAME) names, through hard_disk_of_run. A whole
// image (no record named) or * is refused, naming the records and how to name one.
Result<NamedRecord> named_record(const HardDiskArgument& argument, Report& notes);

// Opens the record that argument names in reader, for a command that reads one image. Only the
// plain order is read from a record: another layout asked for is refused.
Status open_record_argument(ImageReader& reader, const HardDiskArgument& argument,
                            std::optional<ImageLayout> layout, Report& notes);

// The change of a record (change_image for PATH:N): the record read as an image, changed in
// memory by change() and, when the report keeps its changes and the image is unsaved, the
// sectors that differ written in place through the journal, with the image's lock held all the
// while. A change that would take away the record's BDOS signature is refused, the record
// left as it was.
Report change_record(const HardDiskArgument& argument, const std::string& shown,
                     std::optional<ImageLayout> layout,
                     const std::function<Report(DiskImage&)>& change, Report report = {});
// change_record for an argument whose image the caller has locked and found a hard disk.
Report change_record(const HardDiskArgument& argument, const std::string& shown,
                     std::optional<ImageLayout> layout,
                     const std::function<Report(DiskImage&)>& change, ImageLock lock,
                     Report report);

// Writes a new image's bytes (a plain 819200-byte image) into the record that argument names,
// for convert and pack: a record that holds files is kept unless `force`. Refused as
// change_record refuses a disk without the BDOS signature.
void write_record_image(const HardDiskArgument& argument, const std::string& shown,
                        std::span<const std::uint8_t> file, bool force, Report& report);

// Whether the argument names a record of a hard-disk image (PATH:N, PATH:NAME).
bool names_hard_disk_record(const std::string& argument);

// A command that changes the ranges of one record (format, name, clear): the record that
// `argument` names opened for the run, what it holds now given to make() (its bytes, and its
// disk read whole when it is formatted, else null), and the writes make() leaves written in
// place through the journal when its report is done. Returns the report, with every failure
// about the argument.
using RecordRanges = std::function<Report(std::span<const std::uint8_t, kImageSize> before,
                                          const DiskImage* current, const HardDiskLayout& layout,
                                          std::uint32_t record, std::vector<ByteChange>& writes)>;
Report change_record_ranges(const std::string& argument, const RecordRanges& make);
