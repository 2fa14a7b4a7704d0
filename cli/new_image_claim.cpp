// Claiming the path of a new image.
#include "cli/new_image_claim.h"

#include "cli/image_files.h"
#include "cli/output.h"
#include "host/host_file.h"

bool claim_new_image(const std::string& path, bool force, ImageLock& lock) {
  if (!host_path_exists(path)) return true;
  if (!force) {
    report_error(path, "", "exists; -f replaces it");
    return false;
  }
  return take_image_lock(path, lock);
}
