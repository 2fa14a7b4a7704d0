// unpack: a disk's contents as a folder, with the manifest that pack makes the disk from again.
#include "commands/commands.h"

#include <filesystem>

#include "commands/copy_out.h"
#include "commands/host_io.h"
#include "commands/image_files.h"
#include "commands/host_name_guard.h"
#include "commands/manifest.h"
#include "commands/options.h"
#include "commands/output.h"

namespace fs = std::filesystem;

namespace {


// The folder unpack writes into: created, or an existing one that is empty (any with -f).
// Sets created when it made the folder.
bool prepare_folder(const fs::path& folder, bool force, bool& created) {
  std::error_code error;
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
  created = true;
  return true;
}

bool write_archive(const fs::path& folder, const Archive& archive, const std::string& manifest) {
  for (const ArchivedFile& file : archive.files) {
    // A directory is a folder of its name; the files it holds are written into it.
    if (entry_type(file.file.entry) == kTypeDirectory) {
      std::error_code error;
      fs::create_directories(folder / fs::path(file.host_name), error);
      if (error) {
        report_error((folder / file.host_name).string(), "", "cannot create the folder: " + error.message());
        return false;
      }
      continue;
    }
    if (!write_folder_file((folder / fs::path(file.host_name)).string(), file.file.data)) return false;
  }
  return write_folder_file((folder / kManifestName).string(),
                         std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()),
                                   manifest.size()));
}

int unpack(const std::string& image, const std::string& dir, bool force, bool salvage);

}  // namespace

int run_unpack(const CommandArgs& args) {
  CommandOptions app("Writes the files of an image into a folder, with manifest.json, which keeps every\n"
                     "byte of their directory entries and headers, so that pack makes the disk again.",
                     "dskutil unpack");
  bool force = false, salvage = false;
  std::string image;
  std::string dir;
  app.add_flag("-f,--force", force, "write into a folder that is not empty");
  app.add_flag("--salvage", salvage,
               "of a file whose sector chain is damaged, write the bytes before the break");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", dir, "the folder to create")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  return guarded(dir, [&] { return unpack(image, dir, force, salvage); });
}

namespace {

// Names each damaged file: what salvage keeps of it, or with no salvage only its fault.
void report_damaged(const std::string& image, const Archive& archive, bool salvage) {
  for (const DamagedFile& file : archive.damaged) {
    if (!salvage)
      report_error(image, file.name, chain_fault_text(file.fault));
    else if (!file.left_out.empty())
      report_error(image, file.name,
                   damaged_file_text(file.fault, "it is left out: " + file.left_out));
    else
      report_error(image, file.name, salvaged_file_text(file.fault, file.kept, file.length));
  }
}

int unpack(const std::string& image, const std::string& dir, bool force, bool salvage) {
  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  ManifestError why;
  std::optional<Archive> archive = archive_of_image(disk, why);
  if (!archive) {
    report_error(image, why.name, why.message);
    return kExitFailed;
  }
  if (!archive->damaged.empty() && !salvage) {
    report_damaged(image, *archive, false);
    std::size_t count = archive->damaged.size();
    report_error(image, "",
                 (count == 1 ? std::string("a file's sector chain is damaged")
                             : std::to_string(count) + " files' sector chains are damaged") +
                     "; nothing is unpacked (--salvage writes every file, and of a damaged one "
                     "the bytes before the break)");
    return kExitFailed;
  }
  std::string manifest = manifest_text(disk, *archive);
  fs::path folder(dir);
  bool created = false;
  if (!prepare_folder(folder, force, created)) return kExitFailed;
  if (!write_archive(folder, *archive, manifest)) {
    std::error_code ignored;
    if (created) fs::remove_all(folder, ignored);
    return kExitFailed;
  }
  report_damaged(image, *archive, true);
  return archive->damaged.empty() ? kExitOk : kExitFailed;
}

}  // namespace
