// unpack: a disk's contents as a folder, with the manifest that pack makes the disk from again.
#include "cli/commands.h"

#include <filesystem>

#include "cli/copy_out.h"
#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/host_name_guard.h"
#include "commands/manifest.h"
#include "cli/options.h"
#include "cli/output.h"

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

// The levels of a file's place in the folder ("games/v1": "games", "v1").
std::vector<std::string> folder_parts(const std::string& host_name) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  for (std::string::size_type slash; (slash = host_name.find('/', from)) != std::string::npos;
       from = slash + 1)
    parts.push_back(host_name.substr(from, slash - from));
  parts.push_back(host_name.substr(from));
  return parts;
}

// Every file and folder is written below the folder, never through a link met there.
bool write_archive(const std::string& folder, const Archive& archive, const std::string& manifest) {
  for (const ArchivedFile& file : archive.files) {
    std::vector<std::string> parts = folder_parts(file.host_name);
    // A directory is a folder of its name; the files it holds are written into it.
    if (entry_type(file.file.entry) == kTypeDirectory) {
      if (Status made = make_folders_below(folder, parts); !made) {
        report_error(path_below(folder, parts), "",
                     "cannot create the folder: " + made.failure().message);
        return false;
      }
      continue;
    }
    if (!write_folder_file(folder, parts, file.file.data)) return false;
  }
  std::string manifest_name = kManifestName;
  return write_folder_file(folder, std::span(&manifest_name, 1),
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
    std::string name = shown_name(file.name);
    if (!salvage)
      report_error(image, name, chain_fault_text(file.fault));
    else if (!file.left_out.empty())
      report_error(image, name, damaged_file_text(file.fault, "it is left out: " + file.left_out));
    else
      report_error(image, name, salvaged_file_text(file.fault, file.kept, file.length));
  }
}

int unpack(const std::string& image, const std::string& dir, bool force, bool salvage) {
  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  Result<Archive> archive = archive_of_image(disk, distinct_host_names);
  if (!archive) {
    report_error(image, "", archive.failure().message);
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
  if (!write_archive(dir, *archive, manifest)) {
    std::error_code ignored;
    if (created) fs::remove_all(folder, ignored);
    return kExitFailed;
  }
  report_damaged(image, *archive, true);
  return archive->damaged.empty() ? kExitOk : kExitFailed;
}

}  // namespace
