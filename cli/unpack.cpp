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
// Whether it was made here; a failure says why it cannot be used.
Result<bool> prepare_folder(const std::string& folder, bool force) {
  HostEntryKind kind = host_path_kind(folder);
  if (kind != HostEntryKind::kMissing) {
    if (kind != HostEntryKind::kFolder) return fail("exists and is not a folder");
    Result<std::vector<HostFolderEntry>> entries = list_folder_below(folder, {});
    if (!force && (!entries || !entries->empty()))
      return fail("the folder is not empty; -f writes into it");
    return false;
  }
  if (Status made = make_folders(folder); !made)
    return fail("cannot create the folder: " + made.failure().message);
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

  Report report;
  Result<DiskImage> disk = read_image(image, app.read_layout(), report);
  if (!disk) {
    report.error(image, "", disk.failure().message);
    return show_report(report, "unpack");
  }
  std::optional<Archive> archive = unpack_archive(*disk, image, options, report);
  if (!archive) return show_report(report, "unpack");
  Result<bool> created = prepare_folder(dir, force);
  if (!created) {
    report.error(dir, "", created.failure().message);
    return show_report(report, "unpack");
  }
  WatchedSink sink(dir);
  report.absorb(command_unpack(*disk, image, *archive, sink));
  // A folder unpack made is not left half full.
  if (sink.failed && *created) (void)remove_host_tree(dir);
  return show_report(report, "unpack");
}
