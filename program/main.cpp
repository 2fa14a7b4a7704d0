// dskutil: a tool for .DSK floppy disk images. With no arguments it is the interactive menu;
// with arguments it runs one command and exits.
#include "program/program.h"

#include <utility>

#include "cli/command_table.h"
#include "cli/output.h"
#include "console/console.h"
#include "host/host_file.h"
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
  // What the menu printed was lost (a full disk, a closed pipe): said once, at the end, in the
  // commands' words, and the exit status says it too, so that a script that keeps the menu's
  // output never takes a cut-short copy for the whole. The session itself is not cut short.
  if (con.lost_output_error == 0) return kExitOk;
  report_error("write error", "", host_error_text(con.lost_output_error));
  return kExitFailed;
}

}  // namespace

int run_program(std::vector<std::string> args) {
  if (args.empty()) return run_interactive_menu();
  return close_standard_output(run_command_line(std::move(args)));
}
