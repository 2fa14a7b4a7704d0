// A folder described in memory.
#include "commands/folder_source.h"

#include "image/disk_image.h"

namespace {

// No parts give an empty string, which entries() takes as the top folder; "a" and "b" give "a/b".
std::string joined(std::span<const std::string> parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// "a/b/c" gives "a/b"; "a" has no slash and gives the empty string, the top.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

std::string link_refusal_text(std::string_view shown_path) {
  return "'" + std::string(shown_path) + "' is a symbolic link; nothing is read through it";
}

// Folders not yet held are added first, by recursion: "a/b/c" with nothing held adds "a", then
// "a/b", then the item itself.
void FolderInMemory::add(const std::string& path, Kind kind, std::vector<std::uint8_t> bytes) {
  if (std::string above = folder_of(path); !above.empty() && find(above) == nullptr)
    add(above, Kind::kFolder, {});
  items_.push_back({path, kind, std::move(bytes)});
}

FolderInMemory& FolderInMemory::add_file(const std::string& path, std::vector<std::uint8_t> bytes) {
  add(path, Kind::kRegular, std::move(bytes));
  return *this;
}

FolderInMemory& FolderInMemory::add_folder(const std::string& path) {
  add(path, Kind::kFolder, {});
  return *this;
}

FolderInMemory& FolderInMemory::add_other(const std::string& path, Kind kind) {
  add(path, kind, {});
  return *this;
}

// The first item wins when a path was added twice. The pointer goes into items_, so a later add()
// can leave it dangling.
const FolderInMemory::Item* FolderInMemory::find(const std::string& path) const {
  for (const Item& item : items_)
    if (item.path == path) return &item;
  return nullptr;
}

Result<std::vector<FolderSource::Entry>> FolderInMemory::entries(std::span<const std::string> parts) {
  std::string folder = joined(parts);
  // The top folder has no item of its own, so it skips the lookup and can be listed even when
  // nothing was added.
  const Item* held = folder.empty() ? nullptr : find(folder);
  if (!folder.empty() && (held == nullptr || held->kind != Kind::kFolder))
    return fail("No such file or directory");
  std::vector<Entry> found;
  // Only direct children match: for folder "a/b", item "a/b/c" loses its first 3 + 1 characters
  // and is listed as "c".
  for (const Item& item : items_)
    if (folder_of(item.path) == folder)
      found.push_back({item.path.substr(folder.empty() ? 0 : folder.size() + 1), item.kind});
  return found;
}

Result<std::vector<std::uint8_t>> FolderInMemory::file(std::span<const std::string> parts) {
  // Counted before the checks, so a refused request counts too.
  ++reads;
  // Each level from the top, as the host walks it: a link on the way is never gone through.
  for (std::size_t level = 1; level <= parts.size(); ++level) {
    std::string path = joined(parts.first(level));
    const Item* item = find(path);
    if (item == nullptr) return fail(Fault::kMissing, "No such file or directory");
    if (item->kind == Kind::kLink)
      return fail(Fault::kLink, link_refusal_text(inside(top_, path)));
    if (level < parts.size() && item->kind != Kind::kFolder)
      return fail(Fault::kMissing, "Not a directory");
    if (level == parts.size() && item->kind != Kind::kRegular)
      return fail(Fault::kUnreadable, "not a regular file");
    if (level == parts.size() && item->bytes.size() > kImageSize)
      return fail(Fault::kTooLarge, std::to_string(item->bytes.size()));
    if (level == parts.size()) return item->bytes;
  }
  // Reached only with no parts, as the last level returns in every case above: the top folder is
  // not a file.
  return fail(Fault::kUnreadable, "not a regular file");
}

std::string FolderInMemory::inside(std::string_view folder, std::string_view name) const {
  return std::string(folder) + "/" + std::string(name);
}
