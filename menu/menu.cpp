// The menu loop and the unsaved-changes guard.
#include "menu/menu.h"

#include "menu/save_command.h"
#include "menu/load_command.h"
#include "menu/catalogue.h"
#include "menu/image_commands.h"

void show_menu(Console& con) {
  write_text(con, "** Brenthaw's Tarnvale .DSK manipulator **\n\n");
  write_text(con, "N: New .DSK file\n");
  write_text(con, "O: Open .DSK file\n");
  write_text(con, "W: Write changes\n");
  write_text(con, "D: Directory .DSK file\n");
  write_text(con, "S: Save file into .DSK\n");
  write_text(con, "L: Load file from .DSK\n");
  write_text(con, "Q: Quit program\n");
}

// Returns no verdict: the caller goes on after Y, N or the end of input alike. After N the flag
// stays set, so an O whose file cannot be opened keeps the old image still marked unsaved.
void confirm_unsaved(DiskImage& disk, Console& con) {
  if (!disk.unsaved) return;
  write_text(con, "Unsaved changes to DSK\nSave before continuing? Y/N\n");
  for (;;) {
    int key = read_key_upper(con);
    if (key == 'Y') {
      cmd_write(disk, con);
      return;
    }
    if (key == 'N') return;
    // Must leave the loop here, as no later key could answer the question.
    if (key == kEndOfInput) {
      flush_output(con);
      std::fputs("dskutil: end of input; the unsaved changes were not saved\n", stderr);
      return;
    }
  }
}

void run_menu(DiskImage& disk, Console& con) {
  show_menu(con);
  for (;;) {
    write_text(con, "? ");
    int key = read_key_upper(con);
    if (key == kEndOfInput) {
      // No more keys can come: end as Q does, without an echo.
      confirm_unsaved(disk, con);
      break;
    }
    echo_key(con, key);
    switch (key) {
      case '?':
      case 'H':
        show_menu(con);
        break;
      case 'N':
        // Asked first, because cmd_new zeroes the very bytes that a save would write.
        confirm_unsaved(disk, con);
        cmd_new(disk, con);
        break;
      case 'O':
        // The question comes before the file name, as cmd_open reads over the current image.
        confirm_unsaved(disk, con);
        cmd_open(disk, con);
        break;
      case 'W':
        cmd_write(disk, con);
        break;
      case 'D':
        cmd_catalogue(disk, con);
        break;
      case 'L':
        cmd_load_from_image(disk, con);
        break;
      case 'S':
        cmd_save_into_image(disk, con);
        break;
      case 'Q':
        confirm_unsaved(disk, con);
        flush_output(con);
        // A break would leave only the switch, so Q flushes and returns by itself.
        return;
      default:
        break;
    }
  }
  // Reached only when the input has ended.
  flush_output(con);
}
