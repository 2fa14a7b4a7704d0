// N, O and W: whole images between memory and files.
#include "menu/image_commands.h"

#include <algorithm>

#include "menu/prompts.h"

void cmd_new(DiskImage& disk, Console&) {
  std::ranges::fill(image_bytes(disk), std::uint8_t{0});
  disk.loaded = true;
  disk.unsaved = true;
}

void cmd_open(DiskImage& disk, Console& con) {
  std::optional<InputFile> input = open_for_reading(con);
  if (!input) return;
  if (input->length != kImageSize) {
    write_text(con, "Sorry this is not a valid .DSK file\n");
    disk.loaded = false;
    return;
  }
  if (read_whole(*input, image_bytes(disk))) {
    disk.loaded = true;
    write_text(con, ".DSK loaded\n");
    disk.unsaved = false;
  } else {
    disk.loaded = false;
    write_text(con, "Sorry, there has been a disk read error\n");
  }
}

void cmd_write(DiskImage& disk, Console& con) {
  std::optional<OutputFile> output = open_for_writing(con);
  if (!output) return;
  if (commit_output_file(*output, image_bytes(disk))) {
    disk.unsaved = false;
    write_text(con, "OK\n");
  } else {
    write_text(con, "Sorry, there has been a disk write error\n");
  }
}
