// The table of one-shot commands, with help and the version.
#include "cli/command_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "version.h"

namespace {

// Dispatches a one-shot command and prints the general help, both from a single table of Command
// entries. run_command_line passes the arguments to run_named_command, which answers help and
// version itself or finds the entry by name and calls its run function with the name removed. The
// status then goes through finish_standard_output, so that lost output can still turn into a
// failure. A command missing from the table can neither be run nor appear in the help.
struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view summary;
  // Receives the arguments after the command's name, or just --help when asked through 'dskutil
  // help COMMAND'.
  int (*run)(const CommandArgs& args);
};

// The help lists the commands in this order. Names must be unique, since the lookup stops at the
// first match and a second entry of the same name would never run.
constexpr std::array kCommands = {
    Command{"ls", "ls [-a] [--json] IMAGE... | IMAGE PATH...", "list the files", run_ls},
    Command{"info", "info [--json] IMAGE...", "the image as a whole", run_info},
    Command{"get", "get [-f] [-C DIR] [-o FILE] IMAGE NAME...", "copy files out", run_get},
    Command{"cat", "cat IMAGE NAME...", "files' bytes to standard output", run_cat},
    Command{"list", "list [-f] [-o FILE] IMAGE NAME", "a BASIC program as text", run_list},
    Command{"put", "put [OPTION...] IMAGE FILE...", "store host files", run_put},
    Command{"rm", "rm [-f] IMAGE NAME...", "erase files", run_rm},
    Command{"mv", "mv IMAGE OLD NEW", "rename a file", run_mv},
    Command{"mkdir", "mkdir IMAGE DIR", "make a directory", run_mkdir},
    Command{"rmdir", "rmdir [-f] IMAGE DIR...", "remove empty directories", run_rmdir},
    Command{"cp", "cp [-f] SRC NAME... DEST", "copy files to another image", run_cp},
    Command{"label", "label IMAGE LABEL | --clear IMAGE", "set or clear the disk's label",
            run_label},
    Command{"attr", "attr [OPTION...] IMAGE NAME...", "set or clear hidden and protected",
            run_attr},
    Command{"new", "new [OPTION...] IMAGE", "create an empty image", run_new},
    Command{"convert", "convert [OPTION...] IN OUT", "an image in another form", run_convert},
    Command{"check", "check [--json] IMAGE...", "check the file system", run_check},
    Command{"map", "map [--svg FILE] [--color WHEN] IMAGE", "the disk as a map of its sectors",
            run_map},
    Command{"repair", "repair IMAGE", "mend what check finds", run_repair},
    Command{"undelete", "undelete IMAGE NAME...", "bring erased files back",
            run_undelete},
    Command{"unpack", "unpack [-f] IMAGE DIR", "a disk's files into a folder",
            run_unpack},
    Command{"pack", "pack [-f] DIR IMAGE", "a folder's files into a new image",
            run_pack},
    Command{"screen", "screen [OPTION...] IMAGE NAME...",
            "screen files as PNG pictures", run_screen},
    Command{"format", "format [-f] [--label LABEL] IMAGE:N", "format a record of a hard disk",
            run_format},
    Command{"name", "name IMAGE:N NAME | --clear IMAGE:N", "name a record of a hard disk",
            run_name},
    Command{"clear", "clear [-f] IMAGE:N", "clear a record of a hard disk", run_clear},
    Command{"find", "find [OPTION...] IMAGE...", "files by name, type, size or date", run_find},
    Command{"grep", "grep [OPTION...] PATTERN IMAGE...", "files whose content holds a pattern",
            run_grep},
    Command{"dupes", "dupes [--disks] [--json] IMAGE...", "files or disks with equal content",
            run_dupes},
    Command{"diff", "diff [--json] A B", "what differs between two images", run_diff},
    Command{"catalog", "catalog --csv FILE | --html DIR IMAGE...",
            "every file as CSV or a site", run_catalog},
    Command{"snapshot", "snapshot [-f] IMAGE NAME -o FILE", "a ZX snapshot for emulators",
            run_snapshot},
};

// Matches the whole name, case included, and gives null when there is none. The pointer is into
// the constant table, so it stays valid however the arguments change.
const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

void print_help() {
  std::string text =
      "usage: dskutil                               the interactive menu\n"
      "       dskutil COMMAND [OPTION...] IMAGE [ARG...]\n"
      "       dskutil help [COMMAND] | dskutil COMMAND --help | dskutil --version\n"
      "\n"
      "commands:\n";
  // The summaries in one column after the usages; a usage too long for it has its summary
  // on the line below, and every line stays within 80 columns.
  constexpr std::size_t kWidestUsage = 44;
  // The widest usage that is within the limit. With the present table that is 41, from ls and get,
  // so summary_at is 2 + 41 + 2 = 45.
  std::size_t width = 0;
  for (const Command& command : kCommands)
    if (command.usage.size() <= kWidestUsage) width = std::max(width, command.usage.size());
  std::size_t summary_at = 2 + width + 2;
  for (const Command& command : kCommands) {
    std::string line = "  " + std::string(command.usage);
    if (command.usage.size() > width)
      line += "\n" + wrapped_text(command.summary, summary_at, summary_at);
    else
      line += wrapped_text(command.summary, summary_at, summary_at).substr(line.size());
    text += line;
  }
  text += "\n" +
          wrapped_text("An IMAGE may be ARCHIVE:MEMBER, one image of a zip, or HARDDISK:N or "
                       "HARDDISK:NAME, one record of a hard-disk image; --form FORM reads it "
                       "in a form its name does not say. A NAME is matched with a to z folded; * "
                       "and ? are wildcards; \\xHH is any byte.",
                       0, 0) +
          "Exit status: 0 done, 1 something could not be done, 2 the command line is wrong.\n";
  print_text(text);
}

// Reports to the user and gives the usage status, 2, for callers to return directly.
int unknown_command(std::string_view name) {
  report_error("", "", "'" + std::string(name) + "' is not a command; try 'dskutil help'");
  return kExitUsage;
}

}  // namespace

namespace {

int run_named_command(std::vector<std::string> args) {
  // Everything below reads args[0], so an empty list has to leave first.
  if (args.empty()) return kExitUsage;
  const std::string& first = args[0];
  // A bare help is caught here by the size test, which leaves at least two arguments for the help
  // branch further down to read args[1].
  if (first == "--help" || first == "-h" || (first == "help" && args.size() == 1)) {
    print_help();
    return kExitOk;
  }
  if (first == "--version" || first == "-V") {
    print_text(std::string("dskutil ") + kDskutilVersion + "\n");
    return kExitOk;
  }
  if (first == "help") {
    const Command* command = find_command(args[1]);
    if (command == nullptr) return unknown_command(args[1]);
    // The command prints its own help, so 'help ls' and 'ls --help' give the same text; arguments
    // after the command's name are ignored.
    return command->run({"--help"});
  }
  // The lookup has to come before the erase, because first refers to args[0], which the erase
  // overwrites.
  const Command* command = find_command(first);
  if (command == nullptr) return unknown_command(first);
  args.erase(args.begin());  // the command's name; the strings after it are moved, not copied
  return command->run(args);
}

}  // namespace

// Help, version and usage errors pass through finish_standard_output too, not only the commands in
// the table.
int run_command_line(std::vector<std::string> args) {
  // What a command wrote is only done once it has reached its file: a failure to write it,
  // the last flush and close included, is the command's failure.
  return finish_standard_output(run_named_command(std::move(args)));
}
