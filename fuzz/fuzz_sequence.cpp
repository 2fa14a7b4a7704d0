// The fuzz target of the change sequence: a new disk, and on it the changes behind put, rm, mv
// and attr that the bytes choose, up to 16 of them. It aborts when the image does not check
// clean after one of them. The input is read as bytes, not as a damaged image:
//   the kind of disk (MasterDos with 4 directory tracks, SAMDOS, or MasterDos with the number of
//   directory tracks the next byte gives), then for each change its operation byte and its
//   choice byte, and for a put two bytes of length.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "fs/check.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fuzz/property_failure.h"

namespace {

// The bytes of the input, one at a time, and zero once they run out.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::uint8_t next() { return at < bytes.size() ? bytes[at++] : 0; }
  bool done() const { return at >= bytes.size(); }
};

// A few names, two of them the same but for case, so that collisions come up often.
DosName name_for(std::uint8_t choice) {
  static constexpr std::array<const char*, 6> kNames = {"A", "a", "GAME", "LOADER", "SCREEN1",
                                                        "TEN-BYTES!"};
  return *padded_name(kNames[choice % kNames.size()]);
}

std::optional<int> chosen_file(DiskImage& disk, std::uint8_t choice) {
  std::vector<FileInfo> files = list_files(disk, false);
  if (files.empty()) return std::nullopt;
  return files[choice % files.size()].index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  std::span<const std::uint8_t> bytes(input, size);
  static DiskImage disk;
  if (!disk.bytes && !allocate_image(disk)) std::abort();
  Reader in{bytes};
  NewDiskOptions options;
  std::uint8_t kind = in.next();
  if (kind % 3 == 1) options.samdos = true;
  if (kind % 3 == 2) options.directory_tracks = 4 + in.next() % 36;
  if (!make_new_disk(disk, options)) fail("a new disk was refused");
  disk.recognise_bdos = true;

  // The largest file a put asks for, made once: a fresh block of that size per input costs its
  // pages' faults under the sanitizers, more than the changes and their checks.
  static std::vector<std::uint8_t> data(std::size_t{0xFFFF} * 13);
  for (int step = 0; step < 16 && !in.done(); ++step) {
    std::uint8_t op = in.next();
    std::uint8_t choice = in.next();
    // A refused change leaves the image as it was (fuzz_change checks that on any image), so
    // only a change that was made needs a new check.
    bool changed = false;
    switch (op % 4) {
      case 0: {
        std::size_t length = (std::size_t{in.next()} << 8 | in.next()) * (op >> 6 ? 13 : 1);
        std::span<std::uint8_t> file = std::span(data).first(length);
        if (length > 0) std::memset(file.data(), step, length);  // not a loop of byte stores
        StoreOptions store;
        store.replace = (op & 4) != 0;
        if (op & 8) store.type = kTypeScreen, store.screen_mode = 1 + choice % 4;
        if (op & 16) store.execute = 16384 + 1000u * choice;
        changed = store_file(disk, name_for(choice), file, store).ok();
        break;
      }
      case 1:
        if (auto index = chosen_file(disk, choice))
          changed = erase_file(disk, *index, (op & 4) != 0).ok();
        break;
      case 2:
        if (auto index = chosen_file(disk, choice))
          changed = rename_file(disk, *index, name_for(op >> 2)).ok();
        break;
      default:
        if (auto index = chosen_file(disk, choice)) {
          set_file_flags(disk, *index, (op & 4) != 0, (op & 8) != 0);
          changed = true;
        }
        break;
    }
    if (changed && has_problems(check_image(disk)))
      fail("a change left an image that does not check clean");
  }
  return 0;
}
