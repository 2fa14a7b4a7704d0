// Host folders read without following links, and removed whole.
#include "host/host_folder.h"

#include <cerrno>

#include "host/host_file.h"
#include "host/host_folder_platform.h"

namespace {

// The folder that parts name below base, walked to as walk_folders does; the failure names a
// link met on the way.
Result<HeldFolder> walk_to(const std::string& base, std::span<const std::string> parts) {
  // Cleared first, so that an error number left by some earlier call is not reported as the reason
  // this walk failed.
  errno = 0;
  HeldFolder held;
  std::size_t stopped = 0;
  switch (walk_folders(base, parts, false, held, stopped)) {
    case WalkOutcome::kOpened:
      return held;
    case WalkOutcome::kLink:
      // stopped is the index of the part that is a link, so the message ends at the link itself:
      // for the parts to_outside, secret it is 0, and the path named is base/to_outside.
      return fail(HostReason::kLinkOnPath, path_below(base, parts.first(stopped + 1)));
    case WalkOutcome::kFailed:
      break;
  }
  return host_failure(HostReason::kCannotOpen);
}

// Lets go of a held folder at the end of a scope.
struct Release {
  const HeldFolder& held;
  ~Release() { release_folder(held.handle); }
};

}  // namespace

HostEntryKind host_path_kind(const std::string& path) { return followed_kind(path); }

Result<std::vector<HostFolderEntry>> list_folder_below(const std::string& base,
                                                       std::span<const std::string> parts) {
  Result<HeldFolder> held = walk_to(base, parts);
  if (!held) return std::move(held).failure();
  // Made only once the walk has succeeded, and before anything else can return, so that the handle
  // is let go of on the failing path too.
  Release release{*held};
  std::vector<HostFolderEntry> entries;
  errno = 0;
  if (!list_held_folder(*held, entries)) return host_failure(HostReason::kCannotOpen);
  return entries;
}

Result<std::vector<std::uint8_t>> read_file_below(const std::string& base,
                                                  std::span<const std::string> parts,
                                                  std::uint64_t most) {
  // No parts would name base itself, a folder. Returning here also keeps parts.size() - 1 from
  // wrapping round and parts.back() from reading an empty span.
  if (parts.empty()) return fail(HostReason::kNotRegular, "not a regular file");
  // Only the folders are walked. The last name is left to open_regular_in, which tells a link, a
  // folder and a missing file apart through kind.
  Result<HeldFolder> held = walk_to(base, parts.first(parts.size() - 1));
  if (!held) return std::move(held).failure();
  Release release{*held};
  errno = 0;
  HostEntryKind kind = HostEntryKind::kMissing;
  InputFile input;
  // The Windows version ignores the held folder and opens by this name alone, so the prefix has to
  // carry the way there.
  input.file = open_regular_in(*held, held->prefix + parts.back(), kind);
  if (input.file == nullptr) {
    if (kind == HostEntryKind::kLink) return fail(HostReason::kLinkOnPath, path_below(base, parts));
    if (kind != HostEntryKind::kMissing) return fail(HostReason::kNotRegular, "not a regular file");
    return host_failure(HostReason::kCannotOpen);
  }
  std::uint64_t length = 0;
  if (!regular_file_length(input.file, length)) return fail(HostReason::kNotRegular, "not a regular file");
  // Checked before the buffer is made, so a huge file costs no memory. A length equal to most is
  // accepted.
  if (length > most) return fail(HostReason::kTooLarge, std::to_string(length));
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
  if (Status read = read_whole(input, data); !read) return std::move(read).failure();
  return data;
}

Status remove_host_tree(const std::string& path) {
  errno = 0;
  if (!remove_tree(path)) return host_failure(HostReason::kCannotWrite);
  return {};
}

std::string host_joined_path(const std::string& folder, const std::string& name) {
  // Tested before back(), which an empty string does not allow.
  if (folder.empty()) return name;
  if (is_folder_separator(folder.back())) return folder + name;
  return folder + preferred_separator() + name;
}
