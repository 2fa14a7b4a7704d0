// Reading and writing host files for the one-shot commands.
#include "commands/host_io.h"

#include <cerrno>
#include <cstdio>

#include "commands/name_text.h"
#include "commands/output.h"
#include "host/host_file.h"
#include "image/disk_image.h"

namespace {

// Writes data through an output opened for it, the failure worded for the commands.
Status commit_opened(Result<OutputFile> output, std::span<const std::uint8_t> data) {
  // The output arrives already opened or already failed, so opening by path and opening below a
  // folder share one wording of failures. No data is written unless the opening succeeded.
  if (!output) {
    const Failure& failure = output.failure();
    // The reason picks the wording: a message of "Permission denied" becomes "no temporary file
    // can be made beside it (Permission denied)", so the user looks at the folder and not at the
    // file itself.
    if (failure.reason_as<HostReason>() == HostReason::kNoTemporary)
      return fail("no temporary file can be made beside it (" + failure.message + ")");
    return fail(failure.message);
  }
  // Only the message of a failed commit is passed on. Callers of replace_host_file can print it
  // but cannot tell the cases apart by a HostReason.
  if (Status written = commit_output_file(*output, data); !written)
    return fail(written.failure().message);
  return {};
}

}  // namespace

Status replace_host_file(const std::string& path, std::span<const std::uint8_t> data,
                         LinkPolicy links) {
  return commit_opened(open_output_file(path, links), data);
}

namespace {

bool write_standard_output(std::span<const std::uint8_t> data) {
  // The view carries an explicit length, so zero bytes in the data are written like any others and
  // do not end it.
  return write_output_bytes(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

bool write_host_file(const std::string& image, const FileInfo& file, const std::string& path,
                     std::span<const std::uint8_t> data, bool replace, LinkPolicy links) {
  // Tested before anything else, so for "-" neither replace nor links has any effect. A host file
  // really named "-" has to be given another way, such as "./-".
  if (path == kStandardOutput) {
    if (write_standard_output(data)) return true;
    report_error(image, shown_name(file.name),
                 "cannot write to standard output: " + host_error_text(errno));
    return false;
  }
  // Checked before the output is opened, so a refusal returns without starting a replacement.
  if (!replace && host_path_exists(path)) {
    report_error(image, shown_name(file.name), "'" + path + "' exists; -f replaces it");
    return false;
  }
  if (Status written = replace_host_file(path, data, links); !written) {
    report_error(image, shown_name(file.name),
                 "cannot write '" + path + "': " + written.failure().message);
    return false;
  }
  return true;
}

bool write_host_file_below(const std::string& image, const FileInfo& file, const std::string& base,
                           std::span<const std::string> parts, std::span<const std::uint8_t> data,
                           bool replace) {
  // The joined path serves only the messages. The existence test and the opening take base and
  // parts separately, because the rule about links holds below base and not for base itself.
  std::string path = path_below(base, parts);
  if (!replace && host_path_exists_below(base, parts)) {
    report_error(image, shown_name(file.name), "'" + path + "' exists; -f replaces it");
    return false;
  }
  if (Status written = commit_opened(open_output_below(base, parts), data); !written) {
    report_error(image, shown_name(file.name),
                 "cannot write '" + path + "': " + written.failure().message);
    return false;
  }
  return true;
}

bool write_folder_file(const std::string& base, std::span<const std::string> parts,
                       std::span<const std::uint8_t> data) {
  // There is no existence check here, unlike in write_host_file_below: a file already at this
  // place is replaced.
  if (Status written = commit_opened(open_output_below(base, parts), data); !written) {
    report_error(path_below(base, parts), "", "cannot write: " + written.failure().message);
    return false;
  }
  return true;
}

Result<std::vector<std::uint8_t>> read_file_to_store(const std::string& path) {
  Result<std::vector<std::uint8_t>> data = read_host_file(path, kImageSize);
  if (data) return data;
  const Failure& failure = data.failure();
  switch (failure.reason_as<HostReason>()) {
    case HostReason::kCannotOpen:
      return fail("cannot open: " + failure.message);
    case HostReason::kTooLarge:
      // The host's message is dropped here, as for kTooLarge it is not a sentence:
      // read_file_to_pack uses it as the bare count of bytes.
      return fail("too large for any disk; nothing is stored");
    case HostReason::kCannotRead:
      return fail("cannot read: " + failure.message);
    default:
      return fail(failure.message);
  }
}

std::optional<std::vector<std::uint8_t>> read_file_to_pack(const std::string& path,
                                                           std::string_view report_as,
                                                           std::string_view name,
                                                           const std::string& shown_path) {
  Result<std::vector<std::uint8_t>> data = read_host_file(path, kImageSize);
  if (data) return std::move(data).value();
  const Failure& failure = data.failure();
  // For kTooLarge the message must be the size alone, as it is put in front of "bytes": "900000"
  // gives "900000 bytes do not fit on a disk". Other failures carry the system's words and need
  // the path beside them.
  if (failure.reason_as<HostReason>() == HostReason::kTooLarge)
    report_error(report_as, name, failure.message + " bytes do not fit on a disk");
  else
    report_error(report_as, name, "cannot read '" + shown_path + "': " + failure.message);
  return std::nullopt;
}
