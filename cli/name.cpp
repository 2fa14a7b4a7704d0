// name: the shell's command line of name, over a record of a hard-disk image.
#include "cli/commands.h"

#include "cli/hard_disk_files.h"
#include "cli/options.h"
#include "cli/output.h"
#include "commands/hard_disk_records.h"

// Turns one command line into a change of one record's name. The options are parsed, NAME and
// --clear are checked against each other, and change_record_ranges gets a callback that hands the
// layout, the record number and the list of writes to command_name. Past the checks, an empty name
// stands for taking the name off. A usage fault returns before change_record_ranges is called.
int run_name(const CommandArgs& args) {
  CommandOptions app("Names a record in the record list of its hard-disk image, or takes its name off.",
                     "dskutil name");
  bool clear = false;
  std::string record;
  // No argument holds a zero byte: this value is left only when no NAME is given.
  const std::string kNotGiven(1, '\0');
  std::string name = kNotGiven;
  app.add_flag("--clear", clear, "take the name off: the record is unnamed");
  app.add_option("RECORD", record, "the record, as IMAGE:N or IMAGE:NAME")->required();
  app.add_option("NAME", name, "the name, 1 to 16 printable ASCII characters");
  app.footer("A record is named as IMAGE:NAME by the name the list gives it.");
  if (std::optional<int> status = parse_options(app, args)) return *status;
  // Equal sides are the fault: both true is --clear with a NAME, both false is neither of them.
  if (clear == (name != kNotGiven))
    return app.usage_error(clear ? "give NAME or --clear, not both" : "give NAME, or --clear");
  // An empty argument differs from kNotGiven and so passes the check above.
  if (!clear && name.empty()) return app.usage_error("NAME is empty; --clear takes the name off");
  if (clear) name.clear();
  return show_report(change_record_ranges(record,
                                          [&](std::span<const std::uint8_t, kImageSize>,
                                              const DiskImage*, const HardDiskLayout& layout,
                                              std::uint32_t number, std::vector<ByteChange>& writes) {
                                            return command_name(layout, number, record, name, writes);
                                          }),
                     "name");
}
