// list: a BASIC program as a text listing, through the lister of the content library.
#include "cli/commands.h"

#include "cli/copy_out.h"
#include "cli/host_io.h"
#include "cli/image_files.h"
#include "commands/program_listing.h"
#include "cli/file_choice.h"
#include "commands/name_text.h"
#include "cli/options.h"
#include "cli/output.h"
#include "content/basic_listing.h"
#include "fs/basic_file.h"
#include "fs/file_data.h"

namespace {

// The listing of a BASIC program of either computer; none, reported, when its chain is damaged.
std::optional<ProgramListing> program_listing(DiskImage& disk, const std::string& image,
                                              const FileInfo& file) {
  BasicFileListing listed = list_basic_file(disk, file);
  if (listed.fault) {
    report_error(image, shown_name(file.name), damaged_file_text(*listed.fault, "nothing is listed"));
    return std::nullopt;
  }
  return std::move(listed.listing);
}

}  // namespace

int run_list(const CommandArgs& args) {
  CommandOptions app("Lists a BASIC program as text: one line for each program line, which put "
                     "--basic reads back to the same program; or the other computer's BASIC (ZX "
                     "BASIC) as that computer lists it.",
                     "dskutil list");
  std::string output, image, argument;
  bool force = false;
  app.add_flag("-f,--force", force, "replace a host file that exists");
  app.add_option("-o,--output FILE", output, "the host file to write the listing to; - (the "
                                        "default) for standard output");
  app.add_read_form();
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", argument, "the program: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  Result<std::string> name = parse_path_argument(argument);
  if (!name) return app.usage_error(name.failure().message);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  std::optional<FileInfo> found = single_matching_file(disk, image, *name, "list shows one");
  if (!found) return kExitFailed;
  const FileInfo& file = *found;
  // The type without the hidden and protected flags: those programs list as any other.
  if (file.type != kTypeBasic && file.type != kForeignBasic) {
    report_error(image, shown_name(file.name),
                 "not a BASIC program (" + type_name(file.type) + "); nothing is listed");
    return kExitFailed;
  }
  std::optional<ProgramListing> listed = program_listing(disk, image, file);
  if (!listed) return kExitFailed;
  const ProgramListing& listing = *listed;
  if (output.empty() || output == kStandardOutput) {
    print_text(listing.text);
  } else if (!write_host_file(image, file, output,
                              std::span(reinterpret_cast<const std::uint8_t*>(listing.text.data()),
                                        listing.text.size()),
                              force)) {
    return kExitFailed;
  }
  if (listing.stop) {
    report_error(image, shown_name(file.name), program_listing_stop_text(listing));
    return kExitFailed;
  }
  return kExitOk;
}
