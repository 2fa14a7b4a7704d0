// The fuzz target of the menu: D, L and S on a damaged image, through the menu's own command
// code, in memory: S reads the host file from memory, and L writes to /dev/null through a write
// function that keeps the bytes, so that no host file is made.
//
// Besides running without a sanitizer report or a hang, every input is checked for this:
// when S reports OK for a name that no slot matched, L of that name gives back exactly the
// host file, and D lists one file more than before. When S refuses, the image is unchanged.
// Two cases are passed over, as the listing and the name search are made that way: in-use
// slots behind the end of the directory, which a new entry in the end mark brings into the
// listing; and track 4 sector 1 on a long directory, a data sector whose bytes the name search
// still compares, so that the stored data itself may spell the name there.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fs/directory.h"
#include "fuzz/damaged_image.h"
#include "fuzz/property_failure.h"
#include "host/host_file.h"
#include "menu/catalogue.h"
#include "menu/load_command.h"
#include "menu/save_command.h"

namespace {

// Where L writes: a device, written in place, whose bytes the write function keeps here.
constexpr const char* kLoadOutput = "/dev/null";
std::vector<std::uint8_t> loaded_bytes;

std::size_t keep_written(const std::uint8_t* data, std::size_t size, std::FILE*) {
  loaded_bytes.insert(loaded_bytes.end(), data, data + size);
  return size;
}

std::string run_command(void (*command)(DiskImage&, Console&), DiskImage& disk,
                        std::string script) {
  Console con = memory_console(std::move(script));
  command(disk, con);
  return con.captured;
}

std::string typed(const DosName& name) { return std::string(dos_name_text(name)) + "\n"; }

// The file count from the last line of D: "%d files, %d K free".
int listed_files(DiskImage& disk) {
  std::string listing = run_command(cmd_catalogue, disk, "");
  std::size_t line = listing.rfind('\n', listing.size() - 2);
  if (line == std::string::npos) fail("D printed no summary");
  return std::atoi(listing.c_str() + line + 1);
}

// Slots in use that the listing never reaches, as they lie behind the end of the directory.
bool entries_behind_the_end(DiskImage& disk) {
  bool ended = false;
  for (int index = 0; index < slot_count(disk); ++index) {
    if (is_data_sector_slot(disk, index)) continue;
    DirectoryEntry entry = directory_slot(disk, index);
    if (ended && entry_status(entry) != kStatusFree) return true;
    ended = ended || is_end_of_directory(entry);
  }
  return false;
}

// The first slot whose name matches with letters folded, written here again so that the check
// does not lean on the search it checks.
std::optional<int> first_slot_named(DiskImage& disk, const DosName& name) {
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (int index = 0; index < slot_count(disk); ++index) {
    std::span<const std::uint8_t> stored = entry_name(directory_slot(disk, index));
    bool same = true;
    for (std::size_t i = 0; i < kDosNameSize; ++i) same = same && upper(stored[i]) == upper(name[i]);
    if (same) return index;
  }
  return std::nullopt;
}

// L of a name, into loaded_bytes; returns what it printed.
std::string load(DiskImage& disk, const DosName& name) {
  loaded_bytes.clear();
  return run_command(cmd_load_from_image, disk, typed(name) + kLoadOutput + "\n");
}

// After S stored the file under a new name: D and L agree with it.
void check_stored_file(FuzzCase& fuzz, int files_before, bool hidden_entries) {
  DiskImage& disk = fuzz.disk;
  if (!hidden_entries && listed_files(disk) != files_before + 1)
    fail("D's file count did not grow by one");
  std::optional<int> slot = first_slot_named(disk, fuzz.store_name);
  if (!slot) fail("the stored name is in no slot");
  if (is_data_sector_slot(disk, *slot)) return;
  std::string loaded = load(disk, fuzz.store_name);
  if (!loaded.starts_with("Filename: Save file as:Filename ")) fail("L did not copy the file");
  if (loaded_bytes != fuzz.host_file) fail("L gave back other bytes");
}

// S with the host file in memory: its bytes through a memory stream, with their length.
std::string save_from_memory(DiskImage& disk, const FuzzCase& fuzz) {
  static std::uint8_t nothing;
  InputFile input;
  auto* bytes = fuzz.host_file.empty() ? &nothing : const_cast<std::uint8_t*>(fuzz.host_file.data());
  input.file = fmemopen(bytes, std::max<std::size_t>(fuzz.host_file.size(), 1), "rb");
  if (input.file == nullptr) std::abort();
  input.length = fuzz.host_file.size();
  Console con = memory_console(typed(fuzz.store_name));
  save_host_file(disk, con, input);
  return con.captured;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> before(kImageSize);
  static const WriteFunction kept = set_write_function(keep_written);
  (void)kept;
  FuzzCase& fuzz = decoded_case({data, size}, true);
  DiskImage& disk = fuzz.disk;

  int files_before = listed_files(disk);
  load(disk, fuzz.load_name);

  bool new_name = !first_slot_named(disk, fuzz.store_name);
  bool hidden_entries = entries_behind_the_end(disk);
  std::memcpy(before.data(), disk.bytes.get(), kImageSize);
  std::string stored = save_from_memory(disk, fuzz);
  if (!stored.ends_with("OK\n")) {
    if (std::memcmp(before.data(), disk.bytes.get(), kImageSize) != 0)
      fail("S refused, yet the image changed");
  } else if (new_name) {
    check_stored_file(fuzz, files_before, hidden_entries);
  }
  return 0;
}
