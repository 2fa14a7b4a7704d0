// Claiming the path of a new image.
#include "cli/new_image_claim.h"

#include "cli/image_files.h"
#include "commands/report.h"
#include "host/host_file.h"

Status claim_new_image(const std::string& path, bool force, ImageLock& lock, Report& notes) {
  if (!host_path_exists(path)) return {};
  if (!force) return fail("exists; -f replaces it");
  return take_image_lock(path, lock, notes);
}

void write_new_image(const std::string& path, std::span<const std::uint8_t> file, bool force,
                     Report& report) {
  ImageLock lock;
  Status written = claim_new_image(path, force, lock, report);
  if (written) written = write_new_image_file(path, file);
  if (!written) report.error(path, "", written.failure().message);
}
