// The fuzz target of listing and reading: a damaged image listed as ls and info list it (erased
// entries too), and every listed file read as get reads it. It aborts when a file that can be
// read has another length than the listing gives, or when the text for people holds a control
// byte other than the line feed, or when a file's path as the listing gives it (DIR/NAME) does
// not find that file again. Each file's content is judged once for every reader (a compressed
// save decoded, read_file_content): it aborts when a damaged file's bytes that salvage keeps
// are other than those along the links up to the break (for a compressed save, its stored
// bytes), a damaged plain file's are all of its length, or check does not report what keeps
// the content from being whole (a chain's fault, a compressed save that does not decode) as an
// error in the same words. Nothing is changed, so the image is not copied.
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "commands/ls_text.h"
#include "fs/check.h"
#include "fs/disk_info.h"
#include "fs/file_content.h"
#include "fs/foreign_files.h"
#include "fs/file_info.h"
#include "fs/names.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"

namespace {

bool has_control_byte(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) return true;
  return false;
}

// The path of a file as typed: its directories' names and its own, trimmed, joined by '/'.
// None when a part could not be typed back as one part (it holds '*' or '?', or is
// empty).
std::optional<std::string> typed_path(const FileInfo& file) {
  std::string path;
  std::vector<DosName> parts = file.directories;
  parts.push_back(file.name);
  for (const DosName& part : parts) {
    std::span<const std::uint8_t> name = trimmed_name(std::span<const std::uint8_t, kDosNameSize>(part));
    if (name.empty()) return std::nullopt;
    for (std::uint8_t byte : name)
      if (byte == '*' || byte == '?') return std::nullopt;
    if (!path.empty()) path.push_back('/');
    // A name's own '/' and '\\' are written after a backslash in a path pattern.
    for (std::uint8_t byte : name) {
      if (byte == '/' || byte == '\\') path.push_back('\\');
      path.push_back(static_cast<char>(byte));
    }
  }
  return path;
}

// The first `count` data bytes along the links from the entry's first sector, without judging
// them: what a read that trusts every link gives.
std::vector<std::uint8_t> along_links(const DiskImage& disk, EntryView entry, std::size_t count) {
  std::vector<std::uint8_t> data;
  std::size_t start = data_layout(entry).has_header ? kHeaderSize : 0;
  TrackNumber track = entry_first_track(entry);
  SectorNumber sector = entry_first_sector_number(entry);
  while (data.size() < count) {
    std::span<const std::uint8_t> bytes = sector_bytes(disk, track, sector);
    if (bytes.empty()) fail("the bytes salvage keeps run past a link that names no sector");
    std::size_t take = std::min(count - data.size(), kSectorDataSize - start);
    data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                bytes.begin() + static_cast<std::ptrdiff_t>(start + take));
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
    start = 0;
  }
  return data;
}

// Whether check reports what keeps the file in slot `index` from being read as an error in the
// readers' words.
bool checked_alike(const std::vector<Finding>& findings, int index, const std::string& words) {
  return std::ranges::any_of(findings, [&](const Finding& finding) {
    return finding.index == index && finding.severity == Severity::kError &&
           finding.message.size() == 1 && std::get<std::string>(finding.message[0]) == words;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DiskImage& disk = decoded_case({data, size}).disk;
  disk.recognise_bdos = true;  // as the one-shot commands read an image
  DiskInfo info = disk_info(disk);
  std::vector<FileInfo> files = list_files(disk, true);
  // The check runs only for an input with a damaged chain, whose words it must give too.
  std::optional<std::vector<Finding>> findings;
  for (const FileInfo& file : files) {
    if (file.erased) continue;
    DirectoryEntry entry = directory_slot(disk, file.index);
    FileContent read = read_file_content(disk, entry);
    if (read.whole()) {
      if (read.data.size() != file.length) fail("get gave another length than ls lists");
      continue;
    }
    if (!read.compressed && read.data.size() >= file.length && !read.data.empty())
      fail("a damaged file's salvaged bytes are all of its length");
    if (read.data != along_links(disk, entry, read.data.size()))
      fail("salvage kept bytes that are not those along the links");
    if (!findings) findings = check_image(disk);
    if (!checked_alike(*findings, file.index, content_fault_text(read)))
      fail("check does not report what a reader meets in the same words");
  }
  if (has_control_byte(ls_text(info, files, true))) fail("ls printed a control byte");
  // Each listed file is found again by its path (the first few, which bounds the time).
  std::size_t looked = 0;
  for (const FileInfo& file : files) {
    if (file.erased) continue;
    if (looked++ == 8) break;
    std::optional<std::string> path = typed_path(file);
    if (!path) continue;
    bool found = false;
    for (const FileInfo& match : find_files(disk, *path)) found = found || match.index == file.index;
    if (!found) fail("a file's path as ls gives it does not find it");
  }
  if (has_control_byte(info_text(info))) fail("info printed a control byte");
  return 0;
}
