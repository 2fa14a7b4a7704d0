// Claiming the path of a new image.
#include "cli/new_image_claim.h"

#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "commands/report.h"
#include "host/host_file.h"
#include "host/image_journal.h"
#include "image/hard_disk.h"

Status claim_new_image(const std::string& path, bool force, ImageLock& lock, Report& notes) {
  if (!host_path_exists(path)) return {};
  if (!force) return fail("exists; -f replaces it");
  if (held_by_run(path)) return fail("is the hard-disk image this command reads; it is kept");
  if (Status locked = take_image_lock(path, lock, notes); !locked) return locked;
  // A hard-disk image replaced while a change of it was stopped part-way: the change is undone
  // first, so that its journal is never put back into the new file.
  if (!lock.held()) return {};
  Result<JournalRecovery> recovered = recover_image_journal(path, lock);
  if (!recovered) return std::move(recovered).failure();
  return {};
}

void write_new_image(const std::string& path, std::span<const std::uint8_t> file, bool force,
                     Report& report) {
  ImageLock lock;
  Status written = claim_new_image(path, force, lock, report);
  if (written) written = write_new_image_file(path, file);
  if (!written) report.error(path, "", written.failure().message);
}

void write_new_hard_disk(const std::string& path, const NewHardDisk& disk, bool force,
                         Report& report) {
  ImageLock lock;
  Status written = claim_new_image(path, force, lock, report);
  if (written) {
    std::vector<PlacedBytes> placed;
    placed.reserve(disk.bytes.size());
    for (const ByteChange& change : disk.bytes) placed.push_back({change.offset, change.bytes});
    written = write_sparse_file(path, disk.file_size, placed);
    if (!written) written = fail("cannot write the image: " + written.failure().message);
  }
  if (!written) report.error(path, "", written.failure().message);
}
