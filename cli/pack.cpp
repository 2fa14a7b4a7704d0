// pack: the shell's command line of pack; the folder read from the host, never through a link
// in it, and the new image written here.
#include "cli/commands.h"

#include <cerrno>

#include "cli/host_io.h"
#include "cli/hard_disk_files.h"
#include "cli/image_files.h"
#include "cli/new_image_claim.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/folder_source.h"
#include "commands/pack.h"
#include "host/host_file.h"
#include "host/host_folder.h"
#include "host/image_lock.h"
#include "image/disk_image.h"

namespace {

// The folder the user named, its links followed, and below it each entry as it is.
class HostFolder : public FolderSource {
 public:
  // Keeps the path as given and tests nothing: run_pack has already made sure that it names a
  // folder.
  explicit HostFolder(std::string top) : top_(std::move(top)) {}

  // Lists the folder that parts lead to below top_, in the order the host's listing gives. An
  // entry that is a link comes back as Kind::kLink, not as what it points to. A failure carries
  // its message alone, without the Fault that file_bytes adds.
  Result<std::vector<Entry>> entries(std::span<const std::string> parts) override {
    Result<std::vector<HostFolderEntry>> listed = list_folder_below(top_, parts);
    // Asked before the general failure below, which would otherwise give a link on the way the
    // host's own message.
    if (!listed && listed.failure().reason_as<HostReason>() == HostReason::kLinkOnPath)
      return fail(link_refusal_text(listed.failure().message));
    if (!listed) return fail(listed.failure().message);
    std::vector<Entry> found;
    for (const HostFolderEntry& entry : *listed) found.push_back({entry.name, kind_of(entry.kind)});
    return found;
  }

  // Reads one file below top_, with kImageSize as the limit, and sorts a failure by its host
  // reason into a Fault; a reason with no case of its own ends as kUnreadable.
  Result<std::vector<std::uint8_t>> file_bytes(std::span<const std::string> parts) override {
    Result<std::vector<std::uint8_t>> data = read_file_below(top_, parts, kImageSize);
    if (data) return data;
    const Failure& failure = data.failure();
    switch (failure.reason_as<HostReason>()) {
      case HostReason::kLinkOnPath: return fail(Fault::kLink, link_refusal_text(failure.message));
      case HostReason::kTooLarge: return fail(Fault::kTooLarge, failure.message);
      // Only two system errors count as missing. For a/b, ENOENT says that a part is not there,
      // and ENOTDIR that a is a file and not a folder. Another error, such as EACCES, leaves the
      // switch and becomes kUnreadable.
      case HostReason::kCannotOpen:
        if (failure.system_error == ENOENT || failure.system_error == ENOTDIR)
          return fail(Fault::kMissing, failure.message);
        break;
      default: break;
    }
    return fail(Fault::kUnreadable, failure.message);
  }

  std::string top() const override { return top_; }
  std::string inside(std::string_view folder, std::string_view name) const override {
    return host_joined_path(std::string(folder), std::string(name));
  }

 private:
  // Kinds without a case here, kMissing among them, become kOther.
  static Kind kind_of(HostEntryKind kind) {
    switch (kind) {
      case HostEntryKind::kRegular: return Kind::kRegular;
      case HostEntryKind::kFolder: return Kind::kFolder;
      case HostEntryKind::kLink: return Kind::kLink;
      default: return Kind::kOther;
    }
  }
  std::string top_;
};

}  // namespace

// Builds the whole image in memory first and writes it only when the report is still ok, so a
// folder that cannot be packed leaves IMAGE untouched.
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
  app.footer("A .img is written side-major (all of side 0, then side 1), as another disk\n"
             "system of this file system keeps its images; floppy emulators and flux tools\n"
             "take a .img as plain, interleaved (cylinder by cylinder): 'dskutil convert\n"
             "--form plain' writes that order.");
  if (std::optional<int> status = parse_options(app, args)) return *status;

  Report report;
  if (host_path_kind(dir) != HostEntryKind::kFolder) {
    report.error(dir, "", "not a folder");
    return show_report(report, "pack");
  }
  // IMAGE may be a record of a hard-disk image, written in place.
  std::optional<HardDiskArgument> record = hard_disk_record_argument(image);
  // A record is exempt from this test, as it lies inside a hard-disk image that is there already;
  // force goes on to write_record_image instead.
  if (!record && !force && host_path_exists(image)) {
    report.error(image, "", "exists already; -f replaces it");
    return show_report(report, "pack");
  }
  HostFolder folder(dir);
  std::vector<std::uint8_t> file;
  if (record) {
    report.absorb(command_pack(folder, image, ImageForm{}, file));
    if (report.ok()) write_record_image(*record, image, file, force, report);
    return show_report(report, "pack");
  }
  report.absorb(command_pack(folder, image, file));
  // An existing IMAGE without -f has ended the run above, so true is passed here rather than
  // force.
  if (report.ok()) write_new_image(image, file, true, report);
  return show_report(report, "pack");
}
