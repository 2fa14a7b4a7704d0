// unpack and pack: a disk's contents as a folder and back.
#include "commands/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "commands/command_support.h"
#include "commands/host_io.h"
#include "commands/manifest.h"
#include "fs/file_changes.h"
#include "fs/file_data.h"
#include "host/host_file.h"

namespace fs = std::filesystem;

namespace {


// Turns a store's result into true or false, so that pack_manifest can stop on it in one line. A
// failure is reported here, and the caller adds no message of its own. The length is used only by
// the last message, which stands for every result without a case of its own.
bool report_store(StoreResult result, std::string_view where, std::string_view name,
                  std::size_t length) {
  if (result == StoreResult::kStored) return true;
  switch (result) {
    case StoreResult::kDirectoryFull: report_error(where, name, "the directory is full"); break;
    case StoreResult::kDiskNameTaken:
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

// The folder unpack writes into: created, or an existing one that is empty (any with -f).
// Sets created when it made the folder.
bool prepare_folder(const fs::path& folder, bool force, bool& created) {
  std::error_code error;
  // Links are followed, so a link to a folder is taken as a folder. A status that cannot be found
  // out counts as not existing, and create_directories below then gives the reason.
  fs::file_status status = fs::status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      report_error(folder.string(), "", "exists and is not a folder");
      return false;
    }
    if (!force && !fs::is_empty(folder, error)) {
      report_error(folder.string(), "", "the folder is not empty; -f writes into it");
      return false;
    }
    return true;
  }
  if (!fs::create_directories(folder, error)) {
    report_error(folder.string(), "", "cannot create the folder: " + error.message());
    return false;
  }
  // Set only here: an existing folder, even an empty one, leaves it false, so unpack does not
  // remove a folder it did not make.
  created = true;
  return true;
}

// The files go first and the manifest last, and the first write that fails ends it. What was
// written until then stays in the folder; clearing up is left to unpack, which knows whether it
// made the folder.
bool write_archive(const fs::path& folder, const Archive& archive, const std::string& manifest) {
  for (const ArchivedFile& file : archive.files)
    if (!write_folder_file((folder / file.host_name).string(), file.file.data)) return false;
  return write_folder_file((folder / kManifestName).string(),
                         std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                                   manifest.size()));
}

// The files of the manifest, in its order, into the image.
bool pack_manifest(const fs::path& folder, DiskImage& disk, std::set<std::string>& named) {
  fs::path path = folder / kManifestName;
  std::string where = path.string();
  std::optional<std::vector<std::uint8_t>> text = read_file_to_pack(path.string(), where, "");
  if (!text) return false;
  ManifestError error;
  std::optional<Manifest> manifest =
      parse_manifest(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                     error);
  // The disk's own fields are set before any file is stored; a first file that differs from them
  // is what kDiskNameTaken tells of. Both steps put their reason in the same error, and the second
  // runs only when the text was parsed.
  if (!manifest || !apply_disk_fields(*manifest, disk, error)) {
    report_error(where, error.name, error.message);
    return false;
  }
  for (ManifestFile& file : manifest->files) {
    fs::path data_path = folder / file.host_name;
    std::error_code ignored;
    // Looked for before it is read, so that a file the manifest names but the folder lacks gets a
    // message of its own, apart from one that is there and cannot be read.
    if (!fs::exists(data_path, ignored)) {
      report_error(where, file.shown_name, "its file '" + file.host_name + "' is not in the folder");
      return false;
    }
    std::optional<std::vector<std::uint8_t>> data = read_file_to_pack(data_path.string(), where, file.shown_name);
    if (!data) return false;
    // The bytes are moved into the file here, so data must not be used after this; the length for
    // the message below comes from file.file.data.
    if (!set_file_data(file, std::move(*data), error)) {
      report_error(where, error.name, error.message);
      return false;
    }
    if (!report_store(store_kept_file(disk, file.file), where, file.shown_name,
                      file.file.data.size()))
      return false;
    // pack_others leaves out the host names gathered here, so that a file stored from the manifest
    // is not stored a second time as CODE.
    named.insert(file.host_name);
  }
  return true;
}

// The regular files of the folder that the manifest does not name, in name order, each stored
// as put and the menu's S store a file.
bool pack_others(const fs::path& folder, DiskImage& disk, const std::set<std::string>& named,
                 bool has_manifest) {
  // A directory is listed in no set order, so the paths are gathered and sorted before the first
  // is stored. The same folder then gives the same order of files on the disk.
  std::vector<fs::path> paths;
  std::error_code error;
  // The forms that take an error are used for the start and for each step, so a listing that fails
  // ends the loop instead of throwing. The error is looked at after the loop, before anything is
  // stored.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string host = it->path().filename().string();
    if (named.contains(host) || (has_manifest && host == kManifestName)) continue;
    std::error_code ignored;
    // A folder or other special entry is only told of: the loop goes on and the result is not a
    // failure. Links are followed, so a link to a regular file is packed like one.
    if (!it->is_regular_file(ignored)) {
      report_error(folder.string(), host, "not a regular file; left out");
      continue;
    }
    paths.push_back(it->path());
  }
  if (error) {
    report_error(folder.string(), "", "cannot list the folder: " + error.message());
    return false;
  }
  // Names are compared byte by byte, not by a language's rules: "B" comes before "a", and "a10"
  // before "a2".
  std::ranges::sort(paths, {}, [](const fs::path& path) { return path.filename().string(); });
  for (const fs::path& path : paths) {
    std::string host = path.filename().string();
    std::optional<DosName> name = padded_name(host);
    std::string shown = shown_argument(host);
    if (!name) {
      report_error(folder.string(), shown, "a name has at most 10 bytes");
      return false;
    }
    // The name may come from the manifest's files or from one stored earlier in this loop. Packing
    // stops rather than replacing that file.
    if (find_slot_by_name(disk, *name)) {
      report_error(folder.string(), shown, "a file of that name is on the disk already");
      return false;
    }
    std::optional<std::vector<std::uint8_t>> data = read_file_to_pack(path.string(), folder.string(), shown);
    if (!data) return false;
    // A value here is a refusal with its message; none means that the file was stored.
    if (ChangeOutcome refused = store_file(disk, *name, *data)) {
      report_error(folder.string(), shown, refused->message);
      return false;
    }
    // This is a notice and not a failure: the file is stored, and the loop goes on. It tells the
    // user which type and address were chosen, as a host file carries neither.
    report_error(folder.string(), shown,
                 has_manifest ? "not in the manifest; stored as CODE at 32768"
                              : "no manifest; stored as CODE at 32768");
  }
  return true;
}

// Declared here because run_unpack and run_pack call them before their bodies. The unnamed
// namespace opened again below is the same one, so these declarations and the definitions there
// match.
int unpack(const std::string& image, const std::string& dir, bool force);
int pack(const std::string& dir, const std::string& image, bool force);

// A host name the system cannot convert (on Windows, one outside the code page) ends the
// command with a message rather than the program.
template <typename Work>
int guarded(const std::string& where, Work work) {
  try {
    // The exit code of the work is passed on as it is; only an exception is turned into
    // kExitFailed. Path conversions such as path.string() can throw even where an error_code is
    // given to the other calls.
    return work();
  } catch (const std::exception& failure) {
    report_error(where, "", failure.what());
    return kExitFailed;
  }
}

}  // namespace

int run_unpack(const CommandArgs& args) {
  CLI::App app("Writes the files of an image into a folder, with manifest.json, which keeps every\n"
               "byte of their directory entries and headers, so that pack makes the disk again.",
               "dskutil unpack");
  bool force = false;
  std::string image;
  std::string dir;
  app.add_flag("-f,--force", force, "write into a folder that is not empty");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", dir, "the folder to create")->required();
  // A status means that the command ends here with it; without one, the options above are filled
  // in and the work can start.
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return guarded(dir, [&] { return unpack(image, dir, force); });
}

int run_pack(const CommandArgs& args) {
  CLI::App app("Makes a new image from a folder: the files manifest.json names, in its order and\n"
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

// The image is read, and the archive and manifest are made in memory, before the folder is
// touched. An image that cannot be unpacked therefore leaves no folder behind.
int unpack(const std::string& image, const std::string& dir, bool force) {
  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  ManifestError why;
  std::optional<Archive> archive = archive_of_image(disk, why);
  if (!archive) {
    report_error(image, why.name, why.message);
    return kExitFailed;
  }
  std::string manifest = manifest_text(disk, *archive);
  fs::path folder(dir);
  bool created = false;
  if (!prepare_folder(folder, force, created)) return kExitFailed;
  if (!write_archive(folder, *archive, manifest)) {
    std::error_code ignored;
    // Only a folder made by this run is removed. One that was there before may hold the user's
    // files, so it is left with whatever was written into it.
    if (created) fs::remove_all(folder, ignored);
    return kExitFailed;
  }
  return kExitOk;
}

// The whole disk is built in memory and written by the last line. A failure at any step before
// that leaves an existing image as it was, with -f too.
int pack(const std::string& dir, const std::string& image, bool force) {
  fs::path folder(dir);
  std::error_code ignored;
  if (!fs::is_directory(folder, ignored)) {
    report_error(dir, "", "not a folder");
    return kExitFailed;
  }
  // symlink_status looks at the link itself, so a link whose target is missing also counts as
  // existing and needs -f.
  if (!force && fs::exists(fs::symlink_status(image, ignored))) {
    report_error(image, "", "exists already; -f replaces it");
    return kExitFailed;
  }
  DiskImage disk;
  if (!allocate_image(disk)) {
    report_error(image, "", "not enough memory for an image");
    return kExitFailed;
  }
  // No image file is read here, so the flag is set by hand before the disk is given to the
  // functions that store files.
  disk.loaded = true;
  std::set<std::string> named;
  bool has_manifest = fs::exists(folder / kManifestName, ignored);
  // The manifest's files go first: they keep its order, and they fill named, which pack_others
  // needs. Without a manifest named stays empty, and every regular file in the folder is stored as
  // CODE.
  if (has_manifest && !pack_manifest(folder, disk, named)) return kExitFailed;
  if (!pack_others(folder, disk, named, has_manifest)) return kExitFailed;
  // An image replaced with -f is locked as one being changed is, so that a change made at
  // the same time is not lost and its temporary file is not taken for a stale one.
  ImageLock lock;
  // A path with nothing at it needs no lock. The lock is declared outside this condition so that
  // it lasts until the function returns, after the image is written.
  if (host_path_exists(image) && !take_image_lock(image, lock)) return kExitFailed;
  return write_new_image(image, disk);
}

}  // namespace
