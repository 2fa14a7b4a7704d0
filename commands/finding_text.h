// The lines of check, repair and undelete: the library's messages as text, each line headed by
// the image and the file it is about.
#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_writer.h"
#include "fs/chain.h"
#include "fs/names.h"
#include "fs/check.h"
#include "fs/file_content.h"
#include "fs/subdirectories.h"
#include "image/image_forms.h"

// A message of the library with the names in it shown as in every output.
std::string message_text(const Message& message);

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name);

// The file a finding is about as ls names it, with the directories that hold it
// (subdir/code); none for the disk as a whole. `tree` is the disk's, read once.
std::optional<std::string> finding_path(const DiskImage& disk, const DirectoryTree& tree,
                                        const Finding& finding);

// "IMAGE: PATH: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<std::string>& path);

// One warning for the tracks of the file that this file system cannot hold (the form's odd
// tracks), all of them in one finding with their count, added to the findings: what the form
// lacks there reads as zero, and a change that would write there is refused; then, for a track
// form, a finding for each sector that was missing or damaged as the disk was read. Nothing
// for no form, or none.
void add_odd_track_findings(const ImageForm* form, std::vector<Finding>& findings);

// check's line for a finding: "IMAGE: PATH: severity: message", the path as finding_path gives it.
std::string finding_line(const std::string& image, const std::optional<std::string>& path,
                         const Finding& finding);

// check's last line for an image: "IMAGE: no problems found", or the count of each severity.
std::string check_summary_line(const std::string& image, const std::vector<Finding>& findings);

// A finding as check --json writes it: severity, code, name, path, slot and message.
void write_finding_json(JsonWriter& json, const std::optional<std::string>& path,
                        const Finding& finding);

// A damaged file's message: the fault as check words it, then what the command did about it,
// as in "...; nothing is copied".
std::string damaged_file_text(const ChainFault& fault, std::string_view done);

// A salvaged file's message: the fault, and how much of the file's `length` bytes was kept.
std::string salvaged_file_text(const ChainFault& fault, std::uint64_t kept, std::uint64_t length);

// A salvaged compressed save's message: what keeps it from being read (`why`, as
// content_fault_text words it), and that its `kept` stored bytes, before the break where the
// chain `broken`, were kept as they are stored.
std::string salvaged_stored_text(std::string_view why, std::uint64_t kept, bool broken);

// The same two for what a reader met: a file whose content is not whole (read_file_content),
// and what salvage kept of it, the stored bytes of a compressed save or the bytes before the
// break of any other.
std::string damaged_content_text(const FileContent& content, std::string_view done);
std::string salvaged_content_text(const FileContent& content, std::uint64_t length);
