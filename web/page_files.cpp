// The page's file sinks and folder sources.
#include "web/page_files.h"

#include <charconv>

#include "image/disk_image.h"
#include "image/form_bytes.h"

namespace {

// A member's path in parts, with empty parts and "." dropped.
std::vector<std::string> path_parts(const std::string& path) {
  // Splits at each '/', so "a//./b/" gives "a" and "b". A ".." is kept as an ordinary part.
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The bound takes in at == size, which an empty path or one ending in '/' reaches; the part
  // found there is empty and is dropped.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

// Joins the parts from index `from` on; the result is empty when there are none left.
std::string joined(const std::vector<std::string>& parts, std::size_t from) {
  std::string path;
  for (std::size_t i = from; i < parts.size(); ++i) path += (path.empty() ? "" : "/") + parts[i];
  return path;
}

// A zip's member as the folder takes it.
struct Member {
  std::vector<std::string> parts;
  bool is_folder = false;
  // Index into the directory's entries, since skipped names make the two lists differ in position.
  std::size_t entry = 0;
};

}  // namespace

// With the top "out" and the parts "a", "b" this gives "out/a/b"; it is empty only when nothing in
// the top or the parts adds a character.
std::string ZipOfFiles::path_of(std::span<const std::string> parts) const {
  std::string path = top_;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

Status ZipOfFiles::folder(std::span<const std::string> parts) {
  // The place the files go is asked for first: the top folder, or the zip itself.
  if (std::string path = path_of(parts); !path.empty())
    members_.push_back({path + "/", {}, false});
  return {};
}

Status ZipOfFiles::file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) {
  // The bytes are copied because the span only borrows them, while the member is held until
  // finished() builds the zip.
  members_.push_back({path_of(parts), {bytes.begin(), bytes.end()}, true});
  // Folders are not counted, so file_count() can be less than the number of members.
  ++files_;
  return {};
}

void HandedFolder::add_file(const std::string& path, std::vector<std::uint8_t> bytes) {
  files_.add_file(path, std::move(bytes));
}

void HandedFolder::add_unread(const std::string& path, const std::string& why, std::uint64_t size) {
  // An empty file stands in under the same path, so the name is still held with the others;
  // file_bytes() looks in unread_ first and gives the failure instead of the empty bytes.
  files_.add_file(path, {});
  // For a file too large, the message is just its length in decimal digits.
  if (why.empty()) unread_.push_back({path, Fault::kTooLarge, std::to_string(size)});
  else unread_.push_back({path, Fault::kUnreadable, why});
}

Status HandedFolder::add_zip(std::vector<std::uint8_t> zip) {
  BufferBytes source(std::move(zip));
  ZipDirectory directory;
  // Returns before anything is added, so a zip with unreadable records leaves the folder as it
  // was.
  if (Status read = read_zip_directory(source, directory); !read) return read;
  std::vector<Member> members;
  for (std::size_t i = 0; i < directory.entries.size(); ++i) {
    const std::string& name = directory.entries[i].name;
    // The copies of resource forks that one system's archiver adds are no files of the folder.
    if (name.starts_with("__MACOSX/")) continue;
    Member member{path_parts(name), name.ends_with('/'), i};
    if (!member.parts.empty()) members.push_back(std::move(member));
  }
  // A folder zipped whole: its contents are the folder's.
  std::size_t from = 0;
  if (!members.empty()) {
    const std::string& first = members.front().parts.front();
    // "disk/" with "disk/a.txt" passes, and the paths then start at part 1. A lone file "a.txt"
    // does not: dropping its only part would leave it no name.
    bool one_top = std::all_of(members.begin(), members.end(), [&](const Member& m) {
      return m.parts.front() == first && (m.parts.size() > 1 || m.is_folder);
    });
    if (one_top) from = 1;
  }
  for (const Member& member : members) {
    std::string path = joined(member.parts, from);
    // The shared top folder's own member has no parts left once `from` is 1.
    if (path.empty()) continue;
    if (member.is_folder) {
      files_.add_folder(path);
      continue;
    }
    const ZipEntry& entry = directory.entries[member.entry];
    // Judged by the size in the zip's record, before the member is opened.
    if (entry.uncompressed > kImageSize) {
      add_unread(path, "", entry.uncompressed);
      continue;
    }
    // From here a failure belongs to one member: it is noted as unread and the rest of the zip is
    // still taken.
    Result<std::unique_ptr<FormBytes>> opened = open_zip_member(source, entry);
    if (!opened) {
      add_unread(path, opened.failure().message);
      continue;
    }
    // The result points to a vector, which add_file() takes by value, so the folder has its own
    // copy when `opened` goes away at the end of this turn.
    Result<const std::vector<std::uint8_t>*> bytes = (*opened)->whole();
    if (!bytes) add_unread(path, bytes.failure().message);
    else add_file(path, **bytes);
  }
  return {};
}

Result<std::vector<FolderSource::Entry>> HandedFolder::entries(std::span<const std::string> parts) {
  return files_.entries(parts);
}

Result<std::vector<std::uint8_t>> HandedFolder::file_bytes(std::span<const std::string> parts) {
  // Compared as exact text, so the parts must join to the same spelling that add_unread() was
  // given.
  std::string path = joined({parts.begin(), parts.end()}, 0);
  for (const Unread& unread : unread_)
    if (unread.path == path) return fail(unread.fault, unread.message);
  return files_.file_bytes(parts);
}

std::optional<FileDate> clock_date(const std::string& text) {
  // YYYY-MM-DDTHH:MM, each field its digits.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':')
    return std::nullopt;
  auto field = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
    // from_chars stops quietly at the first character that is no digit, so "1x" would read as 1;
    // requiring the end to be reached refuses it.
    if (error != std::errc{} || end != text.data() + at + length) return std::nullopt;
    return value;
  };
  std::optional<int> year = field(0, 4), month = field(5, 2), day = field(8, 2),
                     hour = field(11, 2), minute = field(14, 2);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  return FileDate{*year, *month, *day, *hour, *minute};
}
