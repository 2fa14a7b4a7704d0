// A command's files written to host files.
#include "cli/host_sinks.h"

#include "cli/host_io.h"
#include "fs/names.h"
#include "host/host_file.h"

namespace {

std::string folded_path(std::string path) {
  // The cast to unsigned char keeps bytes above 127 from reaching fold_letter as negative numbers.
  for (char& c : path) c = static_cast<char>(fold_letter(static_cast<unsigned char>(c)));
  return path;
}

}  // namespace

Status FolderSink::folder(std::span<const std::string> parts) {
  // No parts means the base folder itself, and an empty base is the current folder, which needs no
  // making.
  Status made = parts.empty() ? (base_.empty() ? Status{} : make_folders(base_))
                              : make_folders_below(base_, parts);
  if (!made)
    return fail("cannot make the folder '" + (parts.empty() ? base_ : path_below(base_, parts)) +
                "': " + made.failure().message);
  return {};
}

Status FolderSink::file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) {
  std::string path = path_below(base_, parts);
  std::string folded = folded_path(path);
  // Both conditions matter. After a.txt, A.TXT has the same folded path, but where the host tells
  // case apart and has no A.TXT yet, it is still written. This holds even when replace_ is set.
  if (written_.contains(folded) && host_path_exists_below(base_, parts))
    return fail("'" + path + "' was written from another file of this disk; it is kept");
  if (Status written = write_below(base_, parts, bytes, replace_); !written) return written;
  // Recorded only after a successful write, so a failed one does not block a later file of that
  // name.
  written_.insert(folded);
  return {};
}

Status PathSink::file(std::span<const std::string>, std::span<const std::uint8_t> bytes) {
  return write_to_path(path_, bytes, replace_);
}
