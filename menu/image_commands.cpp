// N, O and W: whole images between memory and files.
#include "menu/image_commands.h"

#include <cstdio>

#include "host/image_lock.h"
#include "host/zero_memory.h"
#include "menu/prompts.h"

// The image's pages that are not in memory (all of them, on a session's first N) are handed
// back to the system rather than written with zeros: a session pays only for the pages its
// files are written to.
void cmd_new(DiskImage& disk, Console&) {
  clear_to_zero(image_bytes(disk));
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
  if (read_whole(*input, image_bytes(disk)).ok()) {
    disk.loaded = true;
    write_text(con, ".DSK loaded\n");
    disk.unsaved = false;
  } else {
    disk.loaded = false;
    write_text(con, "Sorry, there has been a disk read error\n");
  }
}

// The image's lock is held around the safe replace, as a command changing the image holds it,
// so that no command takes the temporary file being written for a stale one; a file that
// cannot be locked is written all the same, as it always was. Stale temporary files are
// removed as a command removes them, and said so on standard error, which leaves the menu's
// own output as it is.
void cmd_write(DiskImage& disk, Console& con) {
  std::optional<std::string> name = prompt_word(con, kSaveFilePrompt);
  if (!name) return;
  std::string path = host_path_from_typed_name(*name);
  ImageLock lock;
  if (host_path_exists(path)) static_cast<void>(lock_image_file(path, lock));
  if (int removed = remove_stale_temporary_files(path, lock)) {
    flush_output(con);
    std::fprintf(stderr, "dskutil: %s: %s\n", name->c_str(),
                 stale_temporary_files_note(removed).c_str());
  }
  Result<OutputFile> output = open_output_file(path);
  if (!output) {
    // A file that could be opened but not replaced safely is a failed write: it is kept whole.
    if (output.failure().reason_as<HostReason>() == HostReason::kNoTemporary)
      write_text(con, "Sorry, there has been a disk write error\n");
    return;
  }
  if (commit_output_file(*output, image_bytes(disk)).ok()) {
    disk.unsaved = false;
    write_text(con, "OK\n");
  } else {
    write_text(con, "Sorry, there has been a disk write error\n");
  }
}
