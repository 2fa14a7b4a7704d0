// list: a BASIC program as text, through the lister of the content library.
#include "commands/list.h"

#include "commands/file_choice.h"
#include "commands/finding_text.h"
#include "commands/host_names.h"
#include "commands/program_listing.h"
#include "commands/name_text.h"
#include "fs/file_info.h"

// Finds one BASIC program on a disk and gives its listing to the report or to a sink. list_request
// parses the typed name into a pattern, and command_list looks up the file by slot or pattern,
// checks its type and damage, then delivers the text. Notices about a stop or unlisted bytes come
// last, after the text they concern.
Result<ListRequest> list_request(const ListOptions& options) {
  Result<std::string> pattern = parse_path_argument(options.name);
  if (!pattern) return std::move(pattern).failure();
  return ListRequest{std::move(*pattern), options.slot};
}

Report command_list(const DiskImage& disk, std::string_view image, const ListRequest& request, FileSink* into) {
  Report report;
  // A slot takes precedence, and the pattern is then not looked at.
  std::optional<FileInfo> found =
      request.slot ? file_in_slot(disk, image, *request.slot, false, report)
                   : single_matching_file(disk, image, request.pattern, "list shows one", report);
  if (!found) return report;
  const FileInfo& file = *found;
  std::string shown = shown_name(file.name);
  // The type without the hidden and protected flags: those programs list as any other.
  if (file.type != kTypeBasic && file.type != kForeignBasic) {
    report.error(image, shown, "not a BASIC program (" + type_name(file.type) + "); nothing is listed");
    return report;
  }
  BasicFileListing listed = list_basic_file(disk, file);
  if (listed.damage) {
    report.error(image, shown, *listed.damage + "; nothing is listed");
    return report;
  }
  // Read only once damage has been ruled out, since the listing is optional too.
  const ProgramListing& listing = *listed.listing;
  if (into == nullptr) {
    report.print(listing.text);
  } else {
    std::string part = safe_host_name(trimmed_name(file.name));
    // A view of the text's own characters as bytes; listed must stay alive until the sink returns.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(listing.text.data()),
                                        listing.text.size());
    if (Status written = into->file(std::span(&part, 1), bytes); !written) {
      report.error(image, shown, written.failure().message);
      // When the sink fails, no notice about a stop or unlisted bytes follows.
      return report;
    }
  }
  if (listing.stop) report.error(image, shown, program_listing_stop_text(listing));
  if (listed.after_end > 0) report.note(image, shown, unlisted_bytes_text(listed.after_end));
  return report;
}
