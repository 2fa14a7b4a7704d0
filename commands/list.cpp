// list: a BASIC program as a text listing, through the lister of the content library.
#include "commands/commands.h"

#include "commands/copy_out.h"
#include "commands/host_io.h"
#include "commands/image_files.h"
#include "commands/file_choice.h"
#include "commands/name_text.h"
#include "commands/options.h"
#include "commands/output.h"
#include "content/basic_listing.h"
#include "content/zx_basic_listing.h"
#include "fs/basic_file.h"
#include "fs/file_data.h"
#include "fs/kept_file.h"

namespace {

// Where a damaged program stopped the listing, for the message.
std::string stop_text(const ProgramListing& listing) {
  const ListingStop& stop = *listing.stop;
  std::string where = stop.line ? "line " + std::to_string(*stop.line) : std::string("after the last line");
  return "the program is damaged at " + where + " (byte " + std::to_string(stop.offset) +
         " of its data): " + stop.message + "; " + std::to_string(listing.lines) +
         (listing.lines == 1 ? " line" : " lines") + " listed";
}

// The listing of a BASIC program of either computer; none, reported, when its chain is damaged.
std::optional<ProgramListing> program_listing(DiskImage& disk, const std::string& image,
                                              const FileInfo& file) {
  std::optional<ChainFault> fault;
  // Given somewhere to put the fault, the read gives a file whatever the chain holds.
  std::optional<KeptFile> kept = read_kept_file(disk, file.index, &fault);
  if (fault) {
    report_error(image, shown_name(file.name), damaged_file_text(*fault, "nothing is listed"));
    return std::nullopt;
  }
  if (file.type != kForeignBasic) return list_program(kept->data);
  // The other computer's program: the part its header gives the length of, before the
  // variables.
  return list_zx_program(kept->data, foreign_header_program_length(kept->header));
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
    report_error(image, shown_name(file.name), stop_text(listing));
    return kExitFailed;
  }
  return kExitOk;
}
