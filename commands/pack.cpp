// pack: a new image from a folder.
#include "commands/shared_words.h"
#include "commands/pack.h"

#include "commands/new_image.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "commands/manifest.h"
#include "commands/name_text.h"
#include "fs/allocation.h"
#include "fs/file_changes.h"
#include "fs/kept_file.h"
#include "fs/subdirectories.h"
#include "image/image_forms.h"

namespace {

using Fault = FolderSource::Fault;
using Parts = std::vector<std::string>;

// The levels of a place in the folder ("games/v1": "games", "v1"); none for the top.
Parts parts_of(const std::string& relative) {
  Parts parts;
  if (relative.empty()) return parts;
  std::size_t from = 0;
  for (std::size_t slash; (slash = relative.find('/', from)) != std::string::npos; from = slash + 1)
    parts.push_back(relative.substr(from, slash - from));
  parts.push_back(relative.substr(from));
  return parts;
}

// What pack works with as it goes: the folder, the new disk and what the manifest made.
struct Packing {
  FolderSource& folder;
  DiskImage& disk;
  Report& report;
  std::set<std::string> named;         // the host paths the manifest names
  std::map<std::string, int> folders;  // the directories it made: host path -> slot
  bool has_manifest = false;
};

bool report_store(Report& report, const Status& stored, std::string_view where,
                  std::string_view name, std::size_t length) {
  if (stored) return true;
  switch (stored.failure().reason_as<StoreFault>()) {
    case StoreFault::kDirectoryFull: report.error(where, name, "the directory is full"); break;
    case StoreFault::kDiskNameTaken:
      report.error(where, name,
                   "would be the first file, whose bytes 210 to 219 are the disk's, but its own "
                   "(its length and addresses) differ from them; give them in \"disk\" too, or "
                   "put another file first");
      break;
    default:
      report.error(where, name, "no room on the disk for its " + std::to_string(length) + " bytes");
  }
  return false;
}

// A file's bytes that could not be had, reported about `where` and `name`; `shown` is its path
// as the message shows it.
void report_unread(Report& report, const Failure& failure, std::string_view where,
                   std::string_view name, const std::string& shown) {
  switch (failure.reason_as<Fault>()) {
    case Fault::kTooLarge: report.error(where, name, failure.message + " bytes do not fit on a disk"); break;
    case Fault::kLink: report.error(where, name, failure.message); break;
    default: report.error(where, name, "cannot read '" + shown + "': " + failure.message);
  }
}

// The files of the manifest, its text given, in its order, into the image.
bool pack_manifest(Packing& packing, std::string_view text, const std::string& where) {
  Report& report = packing.report;
  ManifestError error;
  std::optional<Manifest> manifest = parse_manifest(text, error);
  if (!manifest || !apply_disk_fields(*manifest, packing.disk, error)) {
    report.error(where, error.name, error.message);
    return false;
  }
  for (ManifestFile& file : manifest->files) {
    if (entry_type(file.file.entry) == kTypeDirectory) {
      // A directory's entry is all it keeps; its folder holds the files the manifest names.
      std::optional<int> slot = first_free_slot(packing.disk);
      if (!report_store(report, store_kept_file(packing.disk, file.file), where, file.shown_name, 0))
        return false;
      packing.folders[file.host_name] = *slot;
      packing.named.insert(file.host_name);
      continue;
    }
    Result<std::vector<std::uint8_t>> data = packing.folder.file_bytes(parts_of(file.host_name));
    if (!data && data.failure().reason_as<Fault>() == Fault::kMissing) {
      report.error(where, file.shown_name,
                   "its file '" + shown_argument(file.host_name) + "' is not in the folder");
      return false;
    }
    if (!data) {
      report_unread(report, data.failure(), where, file.shown_name,
                    packing.folder.inside(packing.folder.top(), shown_argument(file.host_name)));
      return false;
    }
    if (!set_file_data(file, std::move(*data), error)) {
      report.error(where, error.name, error.message);
      return false;
    }
    if (!report_store(report, store_kept_file(packing.disk, file.file), where, file.shown_name,
                      file.file.data.size()))
      return false;
    // Stored: its bytes are the image's now.
    file.file.data = {};
    packing.named.insert(file.host_name);
  }
  return true;
}

// The regular files of the folder at `inside` (its path from the top one, joined by '/', empty
// for the top one) that the manifest does not name, in name order, each stored as put and the
// menu's S store a file, into the directory at slot `directory` (-1 the top level); then, in
// the same way, the folders of the directories the manifest made.
bool pack_others(Packing& packing, const std::string& inside, int directory) {
  FolderSource& folder = packing.folder;
  Report& report = packing.report;
  std::string where = inside.empty() ? folder.top() : folder.inside(folder.top(), inside);
  Result<std::vector<FolderSource::Entry>> listed = folder.entries(parts_of(inside));
  if (!listed) {
    report.error(where, "", "cannot list the folder: " + listed.failure().message);
    return false;
  }
  std::vector<std::string> names, subfolders;
  for (const FolderSource::Entry& entry : *listed) {
    std::string relative = inside.empty() ? entry.name : inside + "/" + entry.name;
    if (inside.empty() && packing.has_manifest && entry.name == kManifestName) continue;
    // Only a folder the manifest makes a directory of is one: any other is left out, as a
    // folder always was, so that a folder without a manifest packs as the menu stores it.
    if (entry.kind == FolderSource::Kind::kFolder && packing.folders.contains(relative)) {
      subfolders.push_back(entry.name);
      continue;
    }
    if (packing.named.contains(relative)) continue;
    // A link is never followed: it could lead out of the folder, or a folder into itself.
    if (entry.kind == FolderSource::Kind::kLink) {
      report.error(where, shown_argument(entry.name), "a symbolic link; nothing is read through it");
      return false;
    }
    if (entry.kind != FolderSource::Kind::kRegular) {
      report.note(where, shown_argument(entry.name), "not a regular file; left out");
      continue;
    }
    names.push_back(entry.name);
  }
  std::ranges::sort(names);
  std::ranges::sort(subfolders);
  DirectoryTree tree = read_directory_tree(packing.disk);
  for (const std::string& host : names) {
    std::optional<DosName> name = padded_name(host);
    std::string shown = shown_argument(host);
    if (!name) {
      report.error(where, shown, "a name has at most 10 bytes");
      return false;
    }
    if (find_name_in_directory(packing.disk, tree, directory, *name)) {
      report.error(where, shown, "a file of that name is on the disk already");
      return false;
    }
    Parts parts = parts_of(inside);
    parts.push_back(host);
    Result<std::vector<std::uint8_t>> data = folder.file_bytes(parts);
    if (!data) {
      report_unread(report, data.failure(), where, shown, folder.inside(where, shown));
      return false;
    }
    StoreOptions options;
    if (directory >= 0) options.directory = directory;
    if (Status stored = store_file(packing.disk, *name, *data, options); !stored) {
      report.error(where, shown, stored.failure().message);
      return false;
    }
    tree = read_directory_tree(packing.disk);
    report.note(where, shown,
                packing.has_manifest ? "not in the manifest; stored as CODE at 32768"
                                     : "no manifest; stored as CODE at 32768");
  }
  for (const std::string& host : subfolders) {
    std::string relative = inside.empty() ? host : inside + "/" + host;
    if (!pack_others(packing, relative, packing.folders.at(relative))) return false;
  }
  return true;
}

}  // namespace

Report command_pack(FolderSource& folder, std::string_view image, std::vector<std::uint8_t>& file) {
  return command_pack(folder, image, form_of_name(std::string(image)), file);
}

Report command_pack(FolderSource& folder, std::string_view image, const ImageForm& form,
                    std::vector<std::uint8_t>& file) {
  Report report;
  DiskImage disk;
  if (!allocate_image(disk)) {
    report.error(image, "", no_memory_for_image_text());
    return report;
  }
  disk.loaded = true;
  Packing packing{folder, disk, report, {}, {}, false};
  const std::string manifest_name = kManifestName;
  Result<std::vector<std::uint8_t>> manifest = folder.file_bytes(std::span(&manifest_name, 1));
  packing.has_manifest = manifest || manifest.failure().reason_as<Fault>() != Fault::kMissing;
  if (packing.has_manifest) {
    std::string where = folder.inside(folder.top(), kManifestName);
    if (!manifest) {
      report_unread(report, manifest.failure(), where, "", where);
      return report;
    }
    std::string_view text(reinterpret_cast<const char*>(manifest->data()), manifest->size());
    if (!pack_manifest(packing, text, where)) return report;
  }
  if (!pack_others(packing, "", -1)) return report;
  std::string path(image);
  file = encode_new_image(image_bytes(disk), form, path);
  if (std::optional<std::string> note = img_order_note(path, form, ""))
    report.note(path, "", *note);
  return report;
}
