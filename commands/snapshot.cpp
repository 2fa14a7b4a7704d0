// snapshot: a snapshot file out as an emulator loads it, through the writer of the content
// library.
#include "commands/snapshot.h"

#include "commands/file_choice.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "fs/file_info.h"
#include "fs/names.h"

namespace {

// Writes one snapshot file of an image to a sink in one of two emulator formats. The request
// settles the format beforehand, from the format option when given and otherwise from the output
// name's extension, so the command has no choice left to make. The command then finds a single
// file by slot or pattern, has it converted and gives the bytes to the sink; whichever step fails
// ends it with the fault in the report.
struct FormatWord {
  std::string_view word;
  SnapshotFormat format;
};
constexpr FormatWord kFormats[] = {{"z80", SnapshotFormat::kZ80}, {"sna", SnapshotFormat::kSna}};

// The format an extension (after the last dot, a to z in either case) names; none for another.
std::optional<SnapshotFormat> format_named(std::string_view word) {
  for (const FormatWord& known : kFormats) {
    // Equal lengths are needed before the loop below indexes both words by the same i.
    if (word.size() != known.word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size(); ++i)
      same = same && fold_letter(static_cast<std::uint8_t>(word[i])) ==
                         fold_letter(static_cast<std::uint8_t>(known.word[i]));
    if (same) return known.format;
  }
  return std::nullopt;
}

}  // namespace

std::string_view snapshot_extension(SnapshotFormat format) {
  return format == SnapshotFormat::kSna ? ".sna" : ".z80";
}

Result<SnapshotRequest> snapshot_request(const SnapshotOptions& options) {
  Result<std::string> pattern = parse_path_argument(options.name);
  if (!pattern) return std::move(pattern).failure();
  // The format here only fills the field: both successful returns below set it first.
  SnapshotRequest request{std::move(*pattern), SnapshotFormat::kZ80, options.slot};
  const SnapshotFieldNames& called = options.called;
  // A format given outright wins, and the output name is then not looked at.
  if (!options.format.empty()) {
    std::optional<SnapshotFormat> format = format_named(options.format);
    if (!format) return fail(called.format + " is z80 or sna, not " + shown_argument(options.format));
    request.format = *format;
    return request;
  }
  std::string_view output = options.output;
  std::size_t dot = output.rfind('.');
  // The last dot decides: game.z80.SNA gives sna, and game.z80.bak gives none. A dot in a folder's
  // name does not mislead, as out.z80/game yields z80/game, which matches no known word.
  std::optional<SnapshotFormat> format =
      dot == std::string_view::npos ? std::nullopt : format_named(output.substr(dot + 1));
  if (!format)
    return fail(called.output + " names a .z80 or a .sna file (or give " + called.format +
                " z80 or sna)");
  request.format = *format;
  return request;
}

Report command_snapshot(const DiskImage& disk, std::string_view image,
                        const SnapshotRequest& request, FileSink& sink) {
  Report report;
  std::optional<FileInfo> found =
      request.slot ? file_in_slot(disk, image, *request.slot, false, report)
                   : single_matching_file(disk, image, request.pattern, "snapshot writes one", report);
  if (!found) return report;
  std::string shown = shown_name(found->name);
  Result<std::vector<std::uint8_t>> file =
      emulator_snapshot_file(disk, directory_slot(disk, found->index), request.format);
  if (!file) {
    std::string why = file.failure().message;
    // The file's type is added only when the fault is that it is no snapshot, since the type then
    // explains the refusal.
    if (file.failure().reason_as<SnapshotFault>() == SnapshotFault::kNotSnapshot)
      why += " (" + type_name(found->type) + ")";
    report.error(image, shown, why + "; nothing is written");
    return report;
  }
  std::string part = safe_host_name(trimmed_name(found->name)) +
                     std::string(snapshot_extension(request.format));
  if (Status written = sink.file(std::span(&part, 1), *file); !written)
    report.error(image, shown, written.failure().message);
  return report;
}
