// clear: the shell's command line of clear, over a record of a hard-disk image.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_records.h"

// Empties one record of a hard-disk image. The command line is parsed here, change_record_ranges
// handles the record named, and command_clear, called back from it, decides what to change; the
// report that comes back gives the exit status.
int run_clear(const CommandArgs& args) {
  CommandOptions app("Clears a record of a hard-disk image: every byte zero, so that it is not\n"
                     "formatted, and its name taken off the list.",
                     "dskutil clear");
  ClearOptions options;
  std::string record;
  app.add_flag("-f,--force", options.force, "clear a record that holds files");
  app.add_option("RECORD", record, "the record, as IMAGE:N or IMAGE:NAME")->required();
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // The callback sees the old bytes as read-only, exactly kImageSize of them, and puts its changes
  // in writes instead of making them itself. The force option is passed on to command_clear, not
  // judged here.
  return show_report(change_record_ranges(record,
                                          [&](std::span<const std::uint8_t, kImageSize> before,
                                              const DiskImage* current, const HardDiskLayout& layout,
                                              std::uint32_t number, std::vector<ByteChange>& writes) {
                                            return command_clear(before, current, layout, number,
                                                                 record, options, writes);
                                          }),
                     "clear");
}
