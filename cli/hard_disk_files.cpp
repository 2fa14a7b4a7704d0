// Hard-disk images for the shell: locked once a run, recovered, recognised, read by record and
// written back in place.
#include "cli/hard_disk_files.h"

#include <map>
#include <vector>

#include "cli/image_files.h"
#include "commands/hard_disk_list.h"
#include "commands/hard_disk_records.h"
#include "commands/report.h"
#include "commands/shared_words.h"

namespace {

// Keeps each hard-disk image it opens, with its lock, in a map for the rest of the run, and reads
// or changes the image's records through it. An argument is split into a file and a record,
// hard_disk_of_run gives the image, and record_of finds the record's number. Changes are worked
// out in memory against the bytes now in the record, then handed to OpenHardDisk::write. The map
// owns the images, so a pointer to one lasts only until let_go_of_hard_disk removes it.
std::string recovery_note(JournalRecovery recovered) {
  if (recovered == JournalRecovery::kUndone)
    return "a change that was stopped part-way is undone: the image is as it was before it";
  return "a change that was stopped before it wrote anything left a journal, now removed";
}

using ImageSpan = std::span<const std::uint8_t, kImageSize>;

}  // namespace

bool is_hard_disk_file(const std::string& path) {
  Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
  if (!file) return false;
  // A floppy image of exactly an image's size is read as one, whatever it holds.
  if ((*file)->size() == kImageSize) return false;
  Result<HardDiskLayout> layout = recognise_hard_disk(**file);
  // A file that fails for a reason other than kNotHardDisk still counts as a hard-disk image, so
  // opening it later gives that reason.
  return layout || layout.failure().reason_as<HardDiskReason>() != HardDiskReason::kNotHardDisk;
}

// Accepts the image alone as well as one of its records; record is then none, and record_of
// refuses it where one record is needed.
std::optional<HardDiskArgument> hard_disk_argument(const std::string& argument) {
  ImageArgument image = image_argument(argument);
  if (!is_hard_disk_file(image.file)) return std::nullopt;
  return HardDiskArgument{image.file, image.member};
}

// Tests for the member first, so a plain path is turned down without its file being opened.
std::optional<HardDiskArgument> hard_disk_record_argument(const std::string& argument) {
  ImageArgument image = image_argument(argument);
  if (!image.member || !is_hard_disk_file(image.file)) return std::nullopt;
  return HardDiskArgument{image.file, image.member};
}

bool names_hard_disk_record(const std::string& argument) {
  std::optional<HardDiskArgument> disk = hard_disk_record_argument(argument);
  // record can be read without a test of its own, as hard_disk_record_argument gives no result
  // without one. The word for every record does not name a single one.
  return disk && *disk->record != kEveryRecord;
}

Result<std::unique_ptr<OpenHardDisk>> OpenHardDisk::open(const std::string& path) {
  ImageLock lock;
  if (Status locked = lock_image_file(path, lock); !locked)
    return fail((locked.failure().reason_as<HostReason>() == HostReason::kCannotOpen
                     ? "cannot open: "
                     : "cannot lock the image: ") +
                locked.failure().message);
  return open(path, std::move(lock));
}

// Each step rests on the one before: recovery needs the lock, and the layout must be read from the
// image as recovery leaves it. On a failure the half-built object goes, and the lock with it.
Result<std::unique_ptr<OpenHardDisk>> OpenHardDisk::open(const std::string& path, ImageLock lock) {
  std::unique_ptr<OpenHardDisk> disk(new OpenHardDisk);
  disk->path_ = path;
  // Locking can succeed and yet hold nothing, which is taken here to mean that the path is no
  // regular file.
  if (!lock.held()) return fail("not a disk image: not a regular file");
  disk->lock_.emplace(std::move(lock));
  Result<JournalRecovery> recovered = recover_image_journal(path, *disk->lock_);
  if (!recovered) return std::move(recovered).failure();
  disk->recovered_ = *recovered;
  // Opened only after recovery, so the reader does not start from bytes that an undone change is
  // about to replace.
  Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
  if (!file) return std::move(file).failure();
  disk->file_ = std::move(*file);
  Result<HardDiskLayout> layout = recognise_hard_disk(*disk->file_);
  if (!layout) return std::move(layout).failure();
  disk->layout_ = *layout;
  return disk;
}

Result<std::uint32_t> OpenHardDisk::record_number(std::string_view which) {
  return find_record(*file_, layout_, which);
}

// Unless unformatted is set, a record that is not formatted is refused before the reader is
// touched.
Status OpenHardDisk::open_record(ImageReader& reader, std::uint32_t record, bool unformatted) {
  if (!unformatted) {
    if (Status formatted = require_formatted(*file_, layout_, record); !formatted) return formatted;
  }
  reader.ask_layout(ImageLayout::kPlain);
  // The reader sees the record as a file of its own, named by its number however it was asked for:
  // record 3 of card.hdf is card.hdf:3.
  Status opened = reader.open(std::make_unique<RecordFile>(file_, layout_, record),
                              path_ + ":" + std::to_string(record), std::nullopt);
  if (opened) reader.mark_record(record);
  return opened;
}

// The new name, if there is one, joins the same list as the data, so both go out in a single
// write. If either cannot be worked out, nothing is written.
Status OpenHardDisk::write_record(std::uint32_t record, ImageSpan before, ImageSpan after,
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

// Offsets are passed on as they stand, so the caller must already have placed them in the image
// file and not in the record. The lock held since opening covers the write.
Status OpenHardDisk::write(const std::vector<ByteChange>& changes) {
  std::vector<PlacedBytes> placed;
  placed.reserve(changes.size());
  for (const ByteChange& change : changes) placed.push_back({change.offset, change.bytes});
  return change_image_in_place(path_, *lock_, placed);
}

namespace {

// The hard-disk images of this run, keyed by the file each path leads to, as the journal is:
// two spellings of one image share its lock.
std::map<std::string, std::unique_ptr<OpenHardDisk>>& images_of_run() {
  static std::map<std::string, std::unique_ptr<OpenHardDisk>> opened;
  return opened;
}

}  // namespace

// Only looks in the map; it neither opens nor locks the image.
bool held_by_run(const std::string& path) { return images_of_run().contains(journal_path(path)); }

// Destroys the OpenHardDisk with its lock and reader. A NamedRecord or pointer taken from it must
// not be used afterwards; the next use of the path opens and locks the image again.
void let_go_of_hard_disk(const std::string& path) { images_of_run().erase(journal_path(path)); }

namespace {

Result<OpenHardDisk*> hard_disk_of_run(const std::string& path, std::optional<ImageLock> lock,
                                       Report& notes) {
  auto& opened = images_of_run();
  std::string key = journal_path(path);
  auto found = opened.find(key);
  // An image already open is given back as it is, and a lock passed in is not used. Trying to lock
  // it a second time would wait on the lock this run holds.
  if (found != opened.end()) return found->second.get();
  Result<std::unique_ptr<OpenHardDisk>> disk =
      lock ? OpenHardDisk::open(path, std::move(*lock)) : OpenHardDisk::open(path);
  if (!disk) return std::move(disk).failure();
  // Noted only when the image is first opened, so a recovery is told once and not at each later
  // use.
  if ((*disk)->recovered() != JournalRecovery::kNone)
    notes.note(path, "", recovery_note((*disk)->recovered()));
  // Taken before the owner is moved into the map; the object itself stays where it is, so the
  // pointer remains good.
  OpenHardDisk* kept = disk->get();
  opened.emplace(std::move(key), std::move(*disk));
  return kept;
}

}  // namespace

Result<OpenHardDisk*> hard_disk_of_run(const std::string& path, Report& notes) {
  return hard_disk_of_run(path, std::nullopt, notes);
}

Result<OpenHardDisk*> hard_disk_of_run(const std::string& path, ImageLock lock, Report& notes) {
  // Wrapped in an optional to reach the function above; a bare ImageLock would choose this
  // overload again and recurse without end.
  return hard_disk_of_run(path, std::optional<ImageLock>(std::move(lock)), notes);
}

namespace {

// Takes the disk as a result, so both ways of opening share these checks and a failure to open
// passes straight through.
Result<NamedRecord> record_of(Result<OpenHardDisk*> disk, const HardDiskArgument& argument) {
  if (!disk) return std::move(disk).failure();
  // No record and every record are refused alike, as the callers work on exactly one.
  if (!argument.record || *argument.record == kEveryRecord)
    return fail(name_a_record_text(argument.file, (*disk)->layout()));
  Result<std::uint32_t> record = (*disk)->record_number(*argument.record);
  if (!record) return std::move(record).failure();
  return NamedRecord{*disk, *record};
}

}  // namespace

Result<NamedRecord> named_record(const HardDiskArgument& argument, Report& notes) {
  return record_of(hard_disk_of_run(argument.file, notes), argument);
}

Status open_record_argument(ImageReader& reader, const HardDiskArgument& argument,
                            std::optional<ImageLayout> layout, Report& notes) {
  // No layout asked for is fine, and so is the plain one; any other is refused before the image is
  // opened or recovered.
  if (layout && *layout != ImageLayout::kPlain)
    return fail(std::string("a record of a hard-disk image is read in the plain order, not as ") +
                layout_name(*layout));
  Result<NamedRecord> named = named_record(argument, notes);
  if (!named) return std::move(named).failure();
  return named->disk->open_record(reader, named->record);
}

namespace {

// The record's disk read whole into `disk`, through `reader`.
Status read_record_disk(const NamedRecord& named, ImageReader& reader, DiskImage& disk,
                        bool unformatted = false) {
  if (Status opened = named.disk->open_record(reader, named.record, unformatted); !opened)
    return opened;
  // The memory must be there before image_bytes can give the reader somewhere to write.
  if (!allocate_image(disk)) return fail(no_memory_for_image_text());
  if (Status read = reader.read_whole(image_bytes(disk)); !read) return read;
  disk.loaded = true;
  // Starts as false so that a true value after a change means the change altered the disk;
  // change_named_record decides by it whether to write.
  disk.unsaved = false;
  disk.recognise_bdos = true;
  return {};
}

}  // namespace

namespace {

// Runs the change on a copy of the record in memory and writes it back only if the change is kept,
// altered something and passes the check. An error on the way leaves the record unwritten by this
// call and is added to the report passed in.
Report change_named_record(Result<NamedRecord> named, const std::string& shown,
                           std::optional<ImageLayout> layout,
                           const std::function<Report(DiskImage&)>& change, Report report) {
  if (layout && *layout != ImageLayout::kPlain) {
    report.error(shown, "",
                 std::string("a record of a hard-disk image is read in the plain order, not as ") +
                     layout_name(*layout));
    return report;
  }
  if (!named) {
    report.error(shown, "", named.failure().message);
    return report;
  }
  ImageReader reader;
  DiskImage disk;
  if (Status read = read_record_disk(*named, reader, disk); !read) {
    report.error(shown, "", read.failure().message);
    return report;
  }
  // A copy, not a view: the change edits the disk's own bytes, and write_record needs the old ones
  // to find what differs.
  const std::vector<std::uint8_t> before(image_bytes(disk).begin(), image_bytes(disk).end());
  Report changed = change(disk);
  // What the change shows is shown once it is in place; its notices as they came.
  std::string text = changed.take_printed();
  // Read before the report is moved away on the next line.
  bool kept = changed.changes_kept();
  report.absorb(std::move(changed));
  // A change not kept drops its text and writes nothing. One that is kept but altered nothing,
  // such as a mere listing, still shows its text without a write.
  if (!kept || !disk.unsaved) {
    if (kept) report.print(text);
    return report;
  }
  // Judges the finished bytes, after the change and before the write, so a refusal leaves the
  // record as it was and the text is not shown.
  if (Status allowed = record_write_allowed(image_bytes(disk)); !allowed) {
    report.error(shown, "", left_as_it_was_text(allowed.failure().message));
    return report;
  }
  if (Status written = named->disk->write_record(named->record, ImageSpan(before.data(), kImageSize),
                                                 image_bytes(disk), std::nullopt);
      !written) {
    report.error(shown, "", written.failure().message);
    return report;
  }
  report.print(text);
  return report;
}

}  // namespace

Report change_record(const HardDiskArgument& argument, const std::string& shown,
                     std::optional<ImageLayout> layout,
                     const std::function<Report(DiskImage&)>& change, Report report) {
  // A statement of its own, so that notes of a recovery are in the report before the report is
  // moved into the call below.
  Result<NamedRecord> named = named_record(argument, report);
  return change_named_record(std::move(named), shown, layout, change, std::move(report));
}

Report change_record(const HardDiskArgument& argument, const std::string& shown,
                     std::optional<ImageLayout> layout,
                     const std::function<Report(DiskImage&)>& change, ImageLock lock,
                     Report report) {
  // The lock the caller already holds is handed over to the image kept for the run, so the file is
  // not locked twice.
  Result<NamedRecord> named = record_of(hard_disk_of_run(argument.file, std::move(lock), report), argument);
  return change_named_record(std::move(named), shown, layout, change, std::move(report));
}

void write_record_image(const HardDiskArgument& argument, const std::string& shown,
                        std::span<const std::uint8_t> file, bool force, Report& report) {
  // ImageSpan has a fixed length, so the size must be known to match before one is made from the
  // file.
  if (file.size() != kImageSize) {
    report.error(shown, "", "a record holds a plain image of 819200 bytes");
    return;
  }
  ImageSpan after(file.data(), kImageSize);
  // The new bytes are judged before the image is opened, so a file that cannot be stored costs no
  // lock or recovery.
  if (Status allowed = record_write_allowed(after); !allowed) {
    report.error(shown, "", allowed.failure().message);
    return;
  }
  Result<NamedRecord> named = named_record(argument, report);
  if (!named) {
    report.error(shown, "", named.failure().message);
    return;
  }
  std::vector<std::uint8_t> before(kImageSize);
  // Read as raw bytes, since a record may be unformatted and read_record_disk would refuse it.
  if (Status read = read_record(named->disk->file(), named->disk->layout(), named->record, 0, before);
      !read) {
    report.error(shown, "", read.failure().message);
    return;
  }
  // What the record holds now, to keep one holding files unless forced.
  ImageReader reader;
  DiskImage current;
  bool formatted = record_signed(before);
  if (formatted) {
    if (Status read = read_record_disk(*named, reader, current); !read) {
      report.error(shown, "", read.failure().message);
      return;
    }
  }
  // A record without a signature is passed as null: there is no disk to look for files on.
  if (Status allowed = record_replace_allowed(formatted ? &current : nullptr, force, "-f",
                                              "replaces it");
      !allowed) {
    report.error(shown, "", allowed.failure().message);
    return;
  }
  if (Status written = named->disk->write_record(named->record, ImageSpan(before.data(), kImageSize),
                                                 after, std::nullopt);
      !written)
    report.error(shown, "", written.failure().message);
}

// Hands the record's present bytes to make, which lists the changes without writing them; they go
// out together at the end.
Report change_record_ranges(const std::string& argument, const RecordRanges& make) {
  Report report;
  std::optional<HardDiskArgument> hard_disk = hard_disk_argument(argument);
  // Tells a file that exists but is no hard-disk image from a path that leads nowhere.
  if (!hard_disk) {
    std::string file = image_argument(argument).file;
    report.error(file, "",
                 host_path_exists(file)
                     ? "not a hard-disk image: a record of one is named as PATH:N or PATH:NAME"
                     : "cannot open: no such file");
    return report;
  }
  Result<NamedRecord> named = named_record(*hard_disk, report);
  if (!named) {
    report.error(argument, "", named.failure().message);
    return report;
  }
  std::vector<std::uint8_t> before(kImageSize);
  if (Status read = read_record(named->disk->file(), named->disk->layout(), named->record, 0, before);
      !read) {
    report.error(argument, "", read.failure().message);
    return report;
  }
  ImageReader reader;
  DiskImage current;
  // Only a signed record is read as a disk. For another, current stays empty and make is given
  // null in its place.
  bool formatted = record_signed(before);
  if (formatted) {
    if (Status read = read_record_disk(*named, reader, current); !read) {
      report.error(argument, "", read.failure().message);
      return report;
    }
  }
  std::vector<ByteChange> writes;
  // make gets the layout and the record's number because its offsets must be places in the whole
  // image; write does not move them.
  report.absorb(make(ImageSpan(before.data(), kImageSize), formatted ? &current : nullptr,
                     named->disk->layout(), named->record, writes));
  // An error drops the listed writes, and an empty list is a success that leaves the image
  // untouched.
  if (!report.ok() || writes.empty()) return report;
  if (Status written = named->disk->write(writes); !written)
    report.error(argument, "", written.failure().message);
  return report;
}
