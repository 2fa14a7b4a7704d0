// get: files copied out of an image into host files.
#include "cli/commands.h"

#include <set>

#include "cli/host_io.h"
#include "cli/image_files.h"
#include "cli/copy_out.h"
#include "cli/file_choice.h"
#include "commands/host_names.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "fs/file_data.h"
#include "fs/file_info.h"
#include "fs/names.h"
#include "fs/subdirectories.h"
#include "host/host_file.h"

namespace {

// A host path with a to z folded, as a host that ignores case compares names.
std::string folded_path(std::string path) {
  for (char& c : path) c = static_cast<char>(fold_letter(static_cast<unsigned char>(c)));
  return path;
}

// The folders below the one given (-C, or the current one) that a file goes into, one name a
// level.
using FolderParts = std::vector<std::string>;

// The files to copy, each with the folder it goes into: a directory's files go into a folder of
// its name inside the one it goes into, and so on down its tree; the folders are made, below
// the one given and never through a link there.
struct Placed {
  FileInfo file;
  FolderParts folder;
};

bool place_files(DiskImage& disk, const std::string& image, const std::vector<FileInfo>& files,
                 const std::string& base, std::vector<Placed>& placed) {
  DirectoryTree tree = read_directory_tree(disk);
  std::vector<bool> visited(tree.parent.size(), false);
  std::vector<std::pair<int, FolderParts>> pending;  // directories still to open
  for (const FileInfo& file : files) {
    if (file.type == kTypeDirectory) pending.emplace_back(file.index, FolderParts{});
    else placed.push_back({file, {}});
  }
  // Each directory is opened once, so a damaged tree cannot make this go on.
  for (std::size_t next = 0; next < pending.size(); ++next) {
    auto [index, inner] = pending[next];
    if (visited[static_cast<std::size_t>(index)]) continue;
    visited[static_cast<std::size_t>(index)] = true;
    inner.push_back(safe_host_name(trimmed_name(entry_name(directory_slot(disk, index)))));
    if (Status made = make_folders_below(base, inner); !made) {
      report_error(image, "", "cannot make the folder '" + path_below(base, inner) +
                                  "': " + made.failure().message);
      return false;
    }
    for (int held : directory_contents(disk, tree, index)) {
      FileInfo info = file_info(disk, held, 0);
      if (info.type == kTypeDirectory) pending.emplace_back(held, inner);
      else placed.push_back({std::move(info), inner});
    }
  }
  return true;
}

// Copies each file into folder under its safe host name, or to output when that is given.
// False when any could not be copied.
bool copy_files(DiskImage& disk, const std::string& image, const std::vector<FileInfo>& chosen,
                const std::string& base, const std::string& output, bool force, bool salvage) {
  std::vector<Placed> files;
  if (!place_files(disk, image, chosen, base, files)) return false;
  bool ok = true;
  // The host files this call has written: -f replaces files that were there before, never
  // one copied from another file of the disk a moment ago (two entries of one name, or names
  // that differ only in case on a host that ignores case).
  std::set<std::string> written;
  for (const auto& [file, file_folder] : files) {
    // A damaged file is copied, with --salvage, as far as its chain can be read.
    ChainData read = read_file_chain(disk, directory_slot(disk, file.index));
    std::optional<std::vector<std::uint8_t>> data;
    if (!read.fault) {
      data = std::move(read.data);
    } else if (salvage) {
      report_error(image, shown_name(file.name),
                   salvaged_file_text(*read.fault, read.data.size(), file.length));
      ok = false;
      data = std::move(read.data);
    } else {
      report_error(image, shown_name(file.name),
                   damaged_file_text(*read.fault, "nothing is copied (--salvage copies what can be read)"));
    }
    // A name made from the disk's is written into the folder, never through a link there.
    FolderParts parts = file_folder;
    parts.push_back(safe_host_name(trimmed_name(file.name)));
    std::string path = output.empty() ? path_below(base, parts) : output;
    if (data && written.contains(folded_path(path)) &&
        (output.empty() ? host_path_exists_below(base, parts) : host_path_exists(path))) {
      report_error(image, shown_name(file.name),
                   "'" + path + "' was written from another file of this disk; it is kept");
      data.reset();
    }
    bool copied = data && (output.empty()
                               ? write_host_file_below(image, file, base, parts, *data, force)
                               : write_host_file(image, file, path, *data, force));
    if (!copied) {
      ok = false;
      continue;
    }
    written.insert(folded_path(path));
  }
  return ok;
}

}  // namespace

int run_get(const CommandArgs& args) {
  CommandOptions app("Copies files out of an image into host files named after them.", "dskutil get");
  bool force = false, salvage = false;
  std::string folder, output, image;
  std::vector<std::string> arguments;
  app.add_flag("-f,--force", force, "replace host files that exist");
  app.add_flag("--salvage", salvage,
               "of a file whose sector chain is damaged, copy the bytes before the break");
  app.add_option("-C,--directory DIR", folder, "the folder to write into (default: this one)");
  app.add_option("-o,--output FILE", output, "the host file for one file; - for standard output");
  add_image_and_names(app, image, arguments);
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::vector<std::string>> parsed = parse_name_arguments(arguments);
  if (!parsed) return app.usage_error(parsed.failure().message);
  const std::vector<std::string>& names = *parsed;
  if (!output.empty() && !folder.empty())
    return app.usage_error("-o names the host file itself; it cannot be used with -C");
  if (!output.empty() && names.size() > 1)
    return app.usage_error("-o writes one file; give one NAME");

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  bool ok = true;
  std::vector<FileInfo> files = matching_files(disk, image, names, ok);
  if (!output.empty() && files.size() == 1 && files[0].type == kTypeDirectory) {
    report_error(image, shown_name(files[0].name), "a directory; -C writes its files into a folder");
    return kExitFailed;
  }
  if (!output.empty() && files.size() > 1) {
    report_error(image, shown_argument(names[0]),
                 "matches " + std::to_string(files.size()) + " files; -o writes one");
    return kExitFailed;
  }
  // A folder that is not there yet is made, as the files' place.
  if (!folder.empty() && !files.empty()) {
    if (Status made = make_folders(folder); !made) {
      report_error(image, "", "cannot make the folder '" + folder + "': " + made.failure().message);
      return kExitFailed;
    }
  }
  if (!copy_files(disk, image, files, folder, output, force, salvage)) ok = false;
  return ok ? kExitOk : kExitFailed;
}
