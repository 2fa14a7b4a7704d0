// The fuzz target: the D command on a damaged image, through the program's own command code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dosfs/directory_listing.h"
#include "fuzz/damaged_image.h"

namespace {

FuzzCase& reused_case() {
  static FuzzCase fuzz = [] {
    FuzzCase made;
    if (!allocate_image(made.disk)) std::abort();
    return made;
  }();
  return fuzz;
}

// Runs one command with `script` as its typed input; returns what it printed.
std::string run_command(void (*command)(DiskImage&, Console&), DiskImage& disk,
                        std::string script) {
  Console con = memory_console(std::move(script));
  command(disk, con);
  return con.captured;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCase& fuzz = reused_case();
  decode_fuzz_case({data, size}, fuzz);
  run_command(cmd_directory, fuzz.disk, "");
  return 0;
}
