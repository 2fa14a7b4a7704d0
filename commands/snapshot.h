// snapshot: the other computer's 48K or 128K snapshot file written as an emulator's .z80 or .sna.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/file_sink.h"
#include "commands/report.h"
#include "content/snapshot_files.h"
#include "image/disk_image.h"

// What the front end calls each value, for the messages about it.
struct SnapshotFieldNames {
  std::string output = "-o", format = "--format";
};

struct SnapshotOptions {
  std::string name;    // as typed: DIR/NAME, * and ?, \xHH
  std::string output;  // the file the user named: its extension says the format
  std::string format;  // z80 or sna, over the extension's; empty for the extension's
  // The file by its slot index instead of the name, for a front end that shows the slots.
  std::optional<int> slot = {};
  SnapshotFieldNames called = {};
};

struct SnapshotRequest {
  std::string pattern;  // the name's bytes
  SnapshotFormat format = SnapshotFormat::kZ80;
  std::optional<int> slot;
};

// The request the options make; a failure, worded as a usage error, for a malformed name, a
// format that is neither z80 nor sna, or an output whose name ends in neither .z80 nor .sna
// (in any case) when no format is given.
Result<SnapshotRequest> snapshot_request(const SnapshotOptions& options);

// The extension of a format's files: ".z80" or ".sna".
std::string_view snapshot_extension(SnapshotFormat format);

// Writes the one file the pattern matches (or the slot names) to the sink as NAME.z80 or
// NAME.sna (its safe host name with the format's extension). Refused, saying why and that
// nothing is written, for a file of another type, one of the wrong length, one whose saved
// stack leaves RAM and a damaged chain.
Report command_snapshot(const DiskImage& disk, std::string_view image,
                        const SnapshotRequest& request, FileSink& sink);
