// Reading and writing host files for the one-shot commands.
#include "commands/shared_words.h"
#include "cli/host_io.h"

#include <cerrno>
#include <cstdio>

#include "commands/name_text.h"
#include "cli/output.h"
#include "host/host_file.h"
#include "host/host_folder.h"
#include "image/disk_image.h"

namespace {

// Writes data through an output opened for it, the failure worded for the commands.
Status commit_opened(Result<OutputFile> output, std::span<const std::uint8_t> data) {
  // The opening's result is taken as it is, so that callers working from a path and from a base
  // with parts share one wording of failures.
  if (!output) {
    const Failure& failure = output.failure();
    // This failure is about the folder beside the file, not the file itself, so it gets words of
    // its own before the host's message.
    if (failure.reason_as<HostReason>() == HostReason::kNoTemporary)
      return fail("no temporary file can be made beside it (" + failure.message + ")");
    return fail(failure.message);
  }
  if (Status written = commit_output_file(*output, data); !written)
    return fail(written.failure().message);
  return {};
}

}  // namespace

Status replace_host_file(const std::string& path, std::span<const std::uint8_t> data,
                         LinkPolicy links) {
  return commit_opened(open_output_file(path, links), data);
}

Status write_to_path(const std::string& path, std::span<const std::uint8_t> data, bool replace) {
  // Standard output is dealt with before the check for an existing file, so "-" never needs
  // replace, even when a file of that name exists.
  if (path == kStandardOutput) {
    if (write_output_bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())))
      return {};
    return fail("cannot write to standard output: " + host_error_text(errno));
  }
  // A device or a pipe named as the output is written to, not replaced: nothing is lost.
  if (!replace && host_path_exists(path) && host_path_kind(path) != HostEntryKind::kOther)
    return fail("'" + path + "' exists; -f replaces it");
  if (Status written = replace_host_file(path, data); !written)
    return fail("cannot write '" + path + "': " + written.failure().message);
  return {};
}

// The joined path serves only the messages. The check and the open take base and parts separately,
// since a link is refused only below the base. Unlike write_to_path, this makes no exception for a
// device or pipe: whatever exists there is kept unless replace is set.
Status write_below(const std::string& base, std::span<const std::string> parts,
                   std::span<const std::uint8_t> data, bool replace) {
  std::string path = path_below(base, parts);
  if (!replace && host_path_exists_below(base, parts))
    return fail("'" + path + "' exists; -f replaces it");
  if (Status written = commit_opened(open_output_below(base, parts), data); !written)
    return fail("cannot write '" + path + "': " + written.failure().message);
  return {};
}

Result<std::vector<std::uint8_t>> file_to_store(const std::string& path) {
  // kImageSize is passed as the limit, so a larger file fails with kTooLarge instead of being
  // returned.
  Result<std::vector<std::uint8_t>> data = read_host_file(path, kImageSize);
  if (data) return data;
  const Failure& failure = data.failure();
  // Reasons without a case here, such as a file that is not regular, keep the host's message
  // unchanged.
  switch (failure.reason_as<HostReason>()) {
    case HostReason::kCannotOpen: return fail("cannot open: " + failure.message);
    case HostReason::kTooLarge: return fail(too_large_for_any_disk_text());
    case HostReason::kCannotRead: return fail(cannot_read_text(failure.message));
    default: return fail(failure.message);
  }
}
