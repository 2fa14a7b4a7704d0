// label: the disk's label set or cleared.
#include "commands/shared_words.h"
#include "commands/label.h"

#include <span>

#include "commands/name_text.h"
#include "fs/disk_label.h"

// Turns the options into a checked request, then applies it to a disk in memory. label_request
// checks the parsed bytes, so command_label only passes them on, or passes none to clear, and
// reports a refusal by set_disk_label.
Result<LabelRequest> label_request(const LabelOptions& options) {
  // Equal means both or neither: clearing with a label, or no clearing and no label.
  if (options.clear == options.label.has_value())
    return fail("give the " + options.called.label + ", or " + options.called.clear);
  LabelRequest request;
  if (!options.label) return request;
  Result<std::string> parsed = parse_name_argument(*options.label);
  std::vector<std::uint8_t> bytes;
  if (parsed) bytes.assign(parsed->begin(), parsed->end());
  if (!parsed || !is_valid_label(bytes))
    return fail("'" + shown_argument(*options.label) +
                "': a label has 1 to 10 bytes (\\xHH any byte), no \\x00, and does not start "
                "with \\xFF or * (which read as none)");
  request.label = std::move(bytes);
  return request;
}

Report command_label(DiskImage& disk, std::string_view image, const LabelRequest& request) {
  Report report;
  std::optional<std::span<const std::uint8_t>> bytes;
  // The span borrows the request's bytes, which outlive the call.
  if (request.label) bytes = std::span<const std::uint8_t>(*request.label);
  if (Status set = set_disk_label(disk, bytes); !set)
    report.error(image, "", left_as_it_was_text(set.failure().message));
  return report;
}
