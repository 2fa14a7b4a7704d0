// unpack: the shell's command line of unpack; the folder it writes into made ready here, and
// removed again when unpack made it and could not fill it.
#include "cli/commands.h"

#include "cli/host_sinks.h"
#include "cli/image_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/unpack.h"
#include "host/host_file.h"
#include "host/host_folder.h"

namespace {

// The folder unpack writes into: created, or an existing one that is empty (any with -f).
// Sets created when it made the folder.
bool prepare_folder(const std::string& folder, bool force, bool& created) {
  HostEntryKind kind = host_path_kind(folder);
  if (kind != HostEntryKind::kMissing) {
    if (kind != HostEntryKind::kFolder) {
      report_error(folder, "", "exists and is not a folder");
      return false;
    }
    Result<std::vector<HostFolderEntry>> entries = list_folder_below(folder, {});
    if (!force && (!entries || !entries->empty())) {
      report_error(folder, "", "the folder is not empty; -f writes into it");
      return false;
    }
    return true;
  }
  if (Status made = make_folders(folder); !made) {
    report_error(folder, "", "cannot create the folder: " + made.failure().message);
    return false;
  }
  created = true;
  return true;
}

// The folder's sink, which notes whether a write failed.
class WatchedSink : public FileSink {
 public:
  explicit WatchedSink(const std::string& folder) : inner_(folder, true) {}
  Status folder(std::span<const std::string> parts) override { return watched(inner_.folder(parts)); }
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override {
    return watched(inner_.file(parts, bytes));
  }
  bool failed = false;

 private:
  Status watched(Status status) {
    failed = failed || !status;
    return status;
  }
  FolderSink inner_;
};

}  // namespace

int run_unpack(const CommandArgs& args) {
  CommandOptions app("Writes the files of an image into a folder, with manifest.json, which keeps every\n"
                     "byte of their directory entries and headers, so that pack makes the disk again.",
                     "dskutil unpack");
  bool force = false;
  UnpackOptions options;
  std::string image;
  std::string dir;
  app.add_flag("-f,--force", force, "write into a folder that is not empty");
  app.add_flag("--salvage", options.salvage,
               "of a file whose sector chain is damaged, write the bytes before the break");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("DIR", dir, "the folder to create")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  Report refused;
  std::optional<Archive> archive = unpack_archive(disk, image, options, refused);
  if (!archive) return show_report(refused, "unpack");
  bool created = false;
  if (!prepare_folder(dir, force, created)) return kExitFailed;
  WatchedSink sink(dir);
  Report report = unpack(disk, image, *archive, sink);
  // A folder unpack made is not left half full.
  if (sink.failed && created) (void)remove_host_tree(dir);
  return show_report(report, "unpack");
}
