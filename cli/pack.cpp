// pack: a new image from a folder, as unpack wrote it or as put stores host files.
#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/host_name_guard.h"
#include "commands/manifest.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_changes.h"
#include "fs/file_data.h"
#include "fs/allocation.h"
#include "fs/subdirectories.h"
#include "host/host_file.h"

namespace fs = std::filesystem;

namespace {


bool report_store(const Status& stored, std::string_view where, std::string_view name,
                  std::size_t length) {
  if (stored) return true;
  switch (stored.failure().reason_as<StoreFault>()) {
    case StoreFault::kDirectoryFull: report_error(where, name, "the directory is full"); break;
    case StoreFault::kDiskNameTaken:
      report_error(where, name,
                   "would be the first file, whose bytes 210 to 219 are the disk's, but its own "
                   "(its length and addresses) differ from them; give them in \"disk\" too, or "
                   "put another file first");
      break;
    default:
      report_error(where, name, "no room on the disk for its " + std::to_string(length) + " bytes");
  }
  return false;
}

// The files of the manifest, in its order, into the image.
bool pack_manifest(const fs::path& folder, DiskImage& disk, std::set<std::string>& named,
                   std::map<std::string, int>& folders) {
  fs::path path = folder / kManifestName;
  std::string where = path.string();
  std::optional<std::vector<std::uint8_t>> text =
      read_file_to_pack(path.string(), where, "", path.string());
  if (!text) return false;
  ManifestError error;
  std::optional<Manifest> manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                     error);
  if (!manifest || !apply_disk_fields(*manifest, disk, error)) {
    report_error(where, error.name, error.message);
    return false;
  }
  for (ManifestFile& file : manifest->files) {
    if (entry_type(file.file.entry) == kTypeDirectory) {
      // A directory's entry is all it keeps; its folder holds the files the manifest names.
      std::optional<int> slot = first_free_slot(disk);
      if (!report_store(store_kept_file(disk, file.file), where, file.shown_name, 0)) return false;
      folders[file.host_name] = *slot;
      named.insert(file.host_name);
      continue;
    }
    fs::path data_path = folder / fs::path(file.host_name);
    std::error_code ignored;
    if (!fs::exists(data_path, ignored)) {
      report_error(where, file.shown_name,
                   "its file '" + shown_argument(file.host_name) + "' is not in the folder");
      return false;
    }
    std::optional<std::vector<std::uint8_t>> data =
        read_file_to_pack(data_path.string(), where, file.shown_name,
                          (folder / shown_argument(file.host_name)).string());
    if (!data) return false;
    if (!set_file_data(file, std::move(*data), error)) {
      report_error(where, error.name, error.message);
      return false;
    }
    if (!report_store(store_kept_file(disk, file.file), where, file.shown_name,
                      file.file.data.size()))
      return false;
    named.insert(file.host_name);
  }
  return true;
}

// The regular files of the folder that the manifest does not name, in name order, each stored
// as put and the menu's S store a file, into the directory at slot `directory` (-1 the top
// level); then, in the same way, the folders of the directories the manifest made (`folders`,
// by their host paths). `inside` is the folder's path from the top one, joined by '/', empty
// for the top one.
bool pack_others(const fs::path& top, const std::string& inside, DiskImage& disk,
                 const std::set<std::string>& named, const std::map<std::string, int>& folders,
                 bool has_manifest, int directory) {
  fs::path folder = inside.empty() ? top : top / fs::path(inside);
  std::vector<fs::path> paths;
  std::vector<std::string> subfolders;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string host = it->path().filename().string();
    std::string relative = inside.empty() ? host : inside + "/" + host;
    if (inside.empty() && has_manifest && host == kManifestName) continue;
    std::error_code ignored;
    // A link is never followed: a folder could hold itself through one.
    // Only a folder the manifest makes a directory of is one: any other is left out, as a
    // folder always was, so that a folder without a manifest packs as the menu stores it.
    if (it->is_directory(ignored) && !it->is_symlink(ignored) && folders.contains(relative)) {
      subfolders.push_back(host);
      continue;
    }
    if (named.contains(relative)) continue;
    if (!it->is_regular_file(ignored)) {
      report_error(folder.string(), shown_argument(host), "not a regular file; left out");
      continue;
    }
    paths.push_back(it->path());
  }
  if (error) {
    report_error(folder.string(), "", "cannot list the folder: " + error.message());
    return false;
  }
  std::ranges::sort(paths, {}, [](const fs::path& path) { return path.filename().string(); });
  std::ranges::sort(subfolders);
  DirectoryTree tree = read_directory_tree(disk);
  for (const fs::path& path : paths) {
    std::string host = path.filename().string();
    std::optional<DosName> name = padded_name(host);
    std::string shown = shown_argument(host);
    if (!name) {
      report_error(folder.string(), shown, "a name has at most 10 bytes");
      return false;
    }
    if (find_name_in_directory(disk, tree, directory, *name)) {
      report_error(folder.string(), shown, "a file of that name is on the disk already");
      return false;
    }
    std::optional<std::vector<std::uint8_t>> data =
        read_file_to_pack(path.string(), folder.string(), shown, (folder / shown).string());
    if (!data) return false;
    StoreOptions options;
    if (directory >= 0) options.directory = directory;
    if (Status stored = store_file(disk, *name, *data, options); !stored) {
      report_error(folder.string(), shown, stored.failure().message);
      return false;
    }
    tree = read_directory_tree(disk);
    report_error(folder.string(), shown,
                 has_manifest ? "not in the manifest; stored as CODE at 32768"
                              : "no manifest; stored as CODE at 32768");
  }
  for (const std::string& host : subfolders) {
    std::string relative = inside.empty() ? host : inside + "/" + host;
    int inner = folders.at(relative);
    if (!pack_others(top, relative, disk, named, folders, has_manifest, inner)) return false;
  }
  return true;
}

int pack(const std::string& dir, const std::string& image, bool force);

}  // namespace

int run_pack(const CommandArgs& args) {
  CommandOptions app("Makes a new image from a folder: the files manifest.json names, in its order and\n"
                     "with every byte it keeps, then any other files as put stores them, in name order.",
                     "dskutil pack");
  bool force = false;
  std::string dir;
  std::string image;
  app.add_flag("-f,--force", force, "replace an existing image");
  app.add_option("DIR", dir, "the folder")->required();
  app.add_option("IMAGE", image, "the image to create")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return guarded(dir, [&] { return pack(dir, image, force); });
}

namespace {

int pack(const std::string& dir, const std::string& image, bool force) {
  fs::path folder(dir);
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    report_error(dir, "", "not a folder");
    return kExitFailed;
  }
  if (!force && fs::exists(fs::symlink_status(image, ignored))) {
    report_error(image, "", "exists already; -f replaces it");
    return kExitFailed;
  }
  DiskImage disk;
  if (!allocate_image(disk)) {
    report_error(image, "", "not enough memory for an image");
    return kExitFailed;
  }
  disk.loaded = true;
  std::set<std::string> named;
  bool has_manifest = fs::exists(folder / kManifestName, ignored);
  std::map<std::string, int> folders;
  if (has_manifest && !pack_manifest(folder, disk, named, folders)) return kExitFailed;
  if (!pack_others(folder, "", disk, named, folders, has_manifest, -1)) return kExitFailed;
  // An image replaced with -f is locked as one being changed is, so that a change made at
  // the same time is not lost and its temporary file is not taken for a stale one.
  ImageLock lock;
  if (host_path_exists(image) && !take_image_lock(image, lock)) return kExitFailed;
  return write_new_image(image, disk);
}

}  // namespace
