// format: the shell's command line of format, over a record of a hard-disk image.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_records.h"

// Parses the command line and hands change_record_ranges a callback that fills in the byte changes
// for one record. The callback runs command_format on the record's present bytes and only lists
// the writes; change_record_ranges makes them afterwards, if no error was reported.
int run_format(const CommandArgs& args) {
  CommandOptions app("Formats a record of a hard-disk image: an empty BDOS disk, every byte zero\n"
                     "but its signature and its label.",
                     "dskutil format");
  FormatOptions options;
  std::string record, label;
  app.add_flag("-f,--force", options.force, "format a record that holds files");
  app.add_option("--label", label, "the record's own label, 1 to 16 printable ASCII characters");
  app.add_option("RECORD", record, "the record, as IMAGE:N or IMAGE:NAME")->required();
  app.footer("Only the sectors that change are written, in place, through a journal beside the\n"
             "image: a format stopped part-way is undone by the next command that opens it.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Set only when --label was given, so command_format can tell no label from an empty one.
  if (app.times_given("--label") > 0) options.label = label;
  return show_report(change_record_ranges(record,
                                          [&](std::span<const std::uint8_t, kImageSize> before,
                                              const DiskImage* current, const HardDiskLayout& layout,
                                              std::uint32_t number, std::vector<ByteChange>& writes) {
                                            // current is null where the record has no disk
                                            // signature, so command_format cannot count on a disk
                                            // to look at.
                                            return command_format(before, current, layout, number,
                                                                  record, options, writes);
                                          }),
                     "format");
}
