// dskutil: an interactive tool for .DSK floppy disk images.
#include <cstdio>

#include "console/console.h"
#include "console/menu.h"
#include "image/disk_image.h"

int main() {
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
