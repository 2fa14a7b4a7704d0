// dskutil: a tool for .DSK floppy disk images. With no arguments it is the interactive menu;
// with arguments it runs one command and exits.
#include "program/program.h"

#include <utility>

#include "cli/command_table.h"
#include "cli/output.h"
#include "console/console.h"
#include "image/disk_image.h"
#include "menu/menu.h"

namespace {

int run_interactive_menu() {
  Console con = standard_console();
  DiskImage disk;
  if (!allocate_image(disk)) {
    write_text(con, "Sorry, not enough free memory to load .DSK file\n");
    read_char(con);
    return 0;
  }
  run_menu(disk, con);
  flush_output(con);
  return 0;
}

}  // namespace

int run_program(std::vector<std::string> args) {
  if (args.empty()) return run_interactive_menu();
  return close_standard_output(run_command_line(std::move(args)));
}
