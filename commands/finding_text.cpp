// Findings and actions as lines of text.
#include "commands/finding_text.h"

#include <algorithm>
#include <map>
#include <variant>

#include "commands/ls_text.h"
#include "commands/json_writer.h"
#include "commands/name_text.h"

// Words what is found wrong with a disk and its files, as text for people and, for findings, as
// JSON objects too. A finding's message is a list of words and names, the names kept as DosName
// until message_text joins them; the text line and the JSON object both use it, so they say the
// same. The path is worked out first by finding_path and handed to the functions that write the
// finding. Damage of the image itself is added to the same list of findings, which the summary
// line then counts. The last functions word the damage of one file, without image, name or line
// end.
std::string message_text(const Message& message) {
  std::string text;
  for (const MessagePart& part : message) {
    if (const std::string* words = std::get_if<std::string>(&part))
      text += *words;
    else
      text += shown_name(std::get<DosName>(part));
  }
  return text;
}

// "IMAGE: NAME: " or "IMAGE: " for the disk as a whole.
std::string line_start(const std::string& image, const std::optional<DosName>& name) {
  std::string text = printable_path(image) + ": ";
  if (name) text += shown_name(*name) + ": ";
  return text;
}

std::optional<std::string> finding_path(const DiskImage& disk, const DirectoryTree& tree,
                                        const Finding& finding) {
  // A finding without a name concerns the disk as a whole and has no path.
  if (!finding.name) return std::nullopt;
  std::string text;
  // The directories are looked up only for an index the tree covers. One that is missing, negative
  // or past the end gives the name alone; the sign is tested before the cast, which would turn a
  // negative index into a huge one.
  if (finding.index && *finding.index >= 0 &&
      static_cast<std::size_t>(*finding.index) < tree.parent.size())
    for (int directory : holding_directories(tree, *finding.index)) {
      DosName name;
      std::ranges::copy(entry_name(directory_slot(disk, directory)), name.begin());
      text += shown_name(name) + "/";
    }
  return text + shown_name(*finding.name);
}

// The path is taken as text already made for display, as finding_path returns it, so it is added
// as it stands; only the image's path is made printable here.
std::string line_start(const std::string& image, const std::optional<std::string>& path) {
  std::string text = printable_path(image) + ": ";
  if (path) text += *path + ": ";
  return text;
}

static FindingCode damage_code(const DamageText& damage) {
  // whole_track matters only for missing sectors. A deleted sector leaves the switch for the last
  // return, which also gives the function a result after the switch.
  switch (damage.fault) {
    case SectorFault::kMissing:
      return damage.whole_track ? FindingCode::kTrackMissing : FindingCode::kSectorMissing;
    case SectorFault::kNoData: return FindingCode::kSectorNoData;
    case SectorFault::kBadCrc: return FindingCode::kSectorCrcError;
    case SectorFault::kDeleted: break;
  }
  return FindingCode::kSectorDeleted;
}

// One warning for the tracks of the file that this file system cannot hold, however many: what
// the form lacks there reads as zero, and a change that would write there is refused.
void add_odd_track_findings(const ImageForm* form, std::vector<Finding>& findings) {
  // Without a form there is nothing to report, and the findings stay as they were.
  if (form == nullptr) return;
  const std::vector<TrackNumber>& odd = form->odd_tracks;
  if (!odd.empty()) {
    Finding finding;
    finding.severity = Severity::kWarning;
    finding.code = FindingCode::kOddTrack;
    finding.message = {
        odd.size() == 1
            ? "track " + std::to_string(odd[0]) +
                  " of the file is not ten 512-byte sectors numbered 1 to 10 (copy protection, "
                  "or sectors missing or odd): what it lacks reads as zero, and it is never "
                  "written"
            : std::to_string(odd.size()) + " tracks of the file (" + track_list_text(odd) +
                  ") are not ten 512-byte sectors numbered 1 to 10 (copy protection, or sectors "
                  "missing or odd): what they lack reads as zero, and they are never written"};
    findings.push_back(std::move(finding));
  }
  // In a track form, each sector that was missing or damaged when the disk was read.
  for (DamageText& damage : damage_texts(form->damaged_sectors)) {
    // Only severity, code and message are set: the damage belongs to the disk, not to a named
    // file, so finding_path gives no path for it. The text is moved out of the damage, which is
    // not used afterwards.
    Finding finding;
    finding.severity = damage.error ? Severity::kError : Severity::kWarning;
    finding.code = damage_code(damage);
    finding.message = {std::move(damage.text)};
    findings.push_back(std::move(finding));
  }
}

std::string finding_line(const std::string& image, const std::optional<std::string>& path,
                         const Finding& finding) {
  return line_start(image, path) + severity_name(finding.severity) + ": " +
         message_text(finding.message) + "\n";
}

std::string check_summary_line(const std::string& image, const std::vector<Finding>& findings) {
  // An image without findings gets words of its own; otherwise all three figures are given, zeros
  // too, as in "1 error, 0 warnings, 2 notes".
  if (findings.empty()) return printable_path(image) + ": no problems found\n";
  std::map<Severity, std::size_t> counts;
  for (const Finding& finding : findings) ++counts[finding.severity];
  auto count = [&](Severity severity, const char* word) {
    // Looking up a severity that no finding had adds it to the map with 0, so no separate test is
    // needed.
    std::size_t n = counts[severity];
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return printable_path(image) + ": " + count(Severity::kError, "error") + ", " +
         count(Severity::kWarning, "warning") + ", " + count(Severity::kNote, "note") + "\n";
}

void write_finding_json(JsonWriter& json, const std::optional<std::string>& path,
                        const Finding& finding) {
  // A missing name or path is written as null, so that each object has the same keys. The name
  // stands alone, while the path includes the directories. The object is closed but the line is
  // not, which is left to the caller.
  json.begin_object();
  json.member("severity", severity_name(finding.severity));
  json.member("code", finding_code_name(finding.code));
  if (finding.name) json.member("name", shown_name(*finding.name));
  else json.member("name", nullptr);
  if (path) json.member("path", *path);
  else json.member("path", nullptr);
  json.member("slot", finding.slot);
  json.member("message", message_text(finding.message));
  json.end_object();
}

std::string damaged_file_text(const ChainFault& fault, std::string_view done) {
  return chain_fault_text(fault) + "; " + std::string(done);
}

std::string salvaged_file_text(const ChainFault& fault, std::uint64_t kept, std::uint64_t length) {
  // With nothing kept, "the first 0" would read oddly, so this case has its own words. Otherwise
  // kept must not exceed length, since the unsigned difference would wrap: 510 kept of 1000 gives
  // "490 lost".
  if (kept == 0)
    return chain_fault_text(fault) + "; none of its " + std::to_string(length) +
           " bytes can be read";
  return chain_fault_text(fault) + "; the first " + std::to_string(kept) + " of its " +
         std::to_string(length) + " bytes are kept, " + std::to_string(length - kept) + " lost";
}

// Only the count of stored bytes is given, with no share of the file's length: the bytes are still
// compressed, so the two cannot be compared. `broken` says that the stored bytes stop at a break
// in the file.
std::string salvaged_stored_text(std::string_view why, std::uint64_t kept, bool broken) {
  std::string text(why);
  if (kept == 0) return text + "; none of its stored bytes can be read";
  return text + "; it was saved compressed, and its " + std::to_string(kept) + " stored bytes" +
         (broken ? " before the break" : "") + " are kept as they are stored, not decoded";
}

std::string damaged_content_text(const FileContent& content, std::string_view done) {
  return content_fault_text(content) + "; " + std::string(done);
}

std::string salvaged_content_text(const FileContent& content, std::uint64_t length) {
  // For compressed content the data holds stored bytes, and the fault may be absent, as when the
  // bytes were all read but could not be decoded; whether it is there decides the words "before
  // the break".
  if (content.compressed)
    return salvaged_stored_text(content_fault_text(content), content.data.size(), content.fault.has_value());
  // Content that is not compressed must come with a fault, which is read here without a check.
  return salvaged_file_text(*content.fault, content.data.size(), length);
}
