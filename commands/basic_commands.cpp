// list, and put --basic: BASIC programs as text listings, through the lister and tokeniser of
// the file-system library.
#include "commands/basic_commands.h"

#include <string_view>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "fs/basic_file.h"
#include "content/basic_listing.h"
#include "content/basic_tokeniser.h"
#include "fs/file_changes.h"
#include "fs/file_data.h"

namespace {

// Where a damaged program stopped the listing, for the message.
std::string stop_text(const ProgramListing& listing) {
  const ListingStop& stop = *listing.stop;
  std::string where = stop.line ? "line " + std::to_string(*stop.line) : std::string("after the last line");
  return "the program is damaged at " + where + " (byte " + std::to_string(stop.offset) +
         " of its data): " + stop.message + "; " + std::to_string(listing.lines) +
         (listing.lines == 1 ? " line" : " lines") + " listed";
}

}  // namespace

int run_list(const CommandArgs& args) {
  CLI::App app("Lists a BASIC program as text: one line for each program line, which put "
               "--basic reads back to the same program.",
               "dskutil list");
  std::string output, image, argument;
  app.add_option("-o,--output", output, "the host file to write the listing to; - (the "
                                        "default) for standard output");
  app.add_option("IMAGE", image, "the image")->required();
  app.add_option("NAME", argument, "the program: * and ? are wildcards, \\xHH any byte")
      ->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  std::string name = parse_name_argument(argument);

  DiskImage disk;
  if (!read_command_image(image, disk)) return kExitFailed;
  // Just one file may match, as the listing is one program's text. Nothing is added here when none
  // is found; the reason is left to single_matching_file.
  std::optional<FileInfo> found = single_matching_file(disk, image, name, "list shows one");
  if (!found) return kExitFailed;
  const FileInfo& file = *found;
  // The type without the hidden and protected flags: those programs list as any other.
  if (file.type != kTypeBasic) {
    report_error(image, shown_name(file.name),
                 "not a BASIC program (" + type_name(file.type) + "); nothing is listed");
    return kExitFailed;
  }
  std::optional<std::vector<std::uint8_t>> data =
      read_file_contents(disk, directory_slot(disk, file.index));
  // Without the whole data nothing is listed. This differs from a program whose data is read but
  // damaged inside, which is listed as far as it goes.
  if (!data) {
    report_error(image, shown_name(file.name), "the sector chain is damaged; nothing is listed");
    return kExitFailed;
  }
  ProgramListing listing = list_program(*data);
  // No -o and -o - both mean standard output; any other value is a host file, which is replaced.
  if (output.empty() || output == kStandardOutput) {
    print_text(listing.text);
  } else if (Status written = replace_host_file(
                 output, std::span(reinterpret_cast<const std::uint8_t*>(listing.text.data()),
                                   listing.text.size()));
             !written) {
    report_error(image, shown_name(file.name),
                 "cannot write '" + output + "': " + written.failure().message);
    return kExitFailed;
  }
  // Looked at after the text is written, so the user gets the lines before the damage, while the
  // message and the exit code tell that the listing is not complete.
  if (listing.stop) {
    report_error(image, shown_name(file.name), stop_text(listing));
    return kExitFailed;
  }
  return kExitOk;
}

// The text is tokenised to its end before the disk is touched, so a mistake in any line stores
// nothing. Only the image in memory is changed here; writing it to the host is left to the caller,
// which must do so only on kExitOk.
int store_basic_listing(DiskImage& disk, const std::string& image, const std::string& path,
                        std::span<const std::uint8_t> text, const DosName& name,
                        std::optional<std::uint16_t> autorun, bool replace) {
  TokenisedProgram program = tokenise_listing(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (program.error) {
    // The line is joined to the path, as in "prog.txt:12", so the message points into the listing
    // and not into the image.
    report_error(path + ":" + std::to_string(program.error->line), "", program.error->message);
    return kExitFailed;
  }
  // A value is the reason the program was refused. With replace false the caller's wish to keep an
  // existing file is passed on in the same options as the autorun line.
  if (ChangeOutcome error =
          store_basic_program(disk, name, program.program, {.autorun = autorun, .replace = replace})) {
    report_error(image, shown_name(name), error->message + "; the image is left as it was");
    return kExitFailed;
  }
  return kExitOk;
}
