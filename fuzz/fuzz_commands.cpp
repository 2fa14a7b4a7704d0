// The fuzz target: D, L and S on a damaged image, through the program's own command code,
// ls, info and get's reading of every listed file (fuzz/listing_properties.h), check and repair
// on a copy of it (fuzz/check_properties.h), and then the file changes behind
// put, rm, mv and attr on the same damaged image as the one-shot commands read it; besides, a
// sequence of those changes, chosen by the same bytes, on a new disk, which must check clean
// after each of them (fuzz/change_sequence_properties.h).
//
// The file changes are checked for this: a change that is refused leaves every byte of the
// image as it was; a put that completes can be read back whole under its name; rm changes
// only the status byte and the map of its entry, mv only the name, attr only the flag bits.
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
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fs/file_changes.h"
#include "fs/file_data.h"
#include "menu/save_command.h"
#include "menu/load_command.h"
#include "fs/directory.h"
#include "menu/directory_listing.h"
#include "fuzz/damaged_image.h"
#include "fuzz/check_properties.h"
#include "fuzz/listing_properties.h"
#include "fuzz/change_sequence_properties.h"
#include "fuzz/property_failure.h"

namespace {

namespace fs = std::filesystem;

// The host files of one fuzzing process, in memory-backed storage where there is some.
struct HostFolder {
  fs::path path;
  std::string host_file;  // what S stores
  std::string output;     // what L writes

  HostFolder() {
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "dskutil-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    host_file = (path / "host").string();
    output = (path / "out").string();
  }
  ~HostFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

struct Fixture {
  FuzzCase fuzz;
  std::vector<std::uint8_t> before;  // the image before S
  HostFolder folder;

  Fixture() {
    if (!allocate_image(fuzz.disk)) std::abort();
    before.resize(kImageSize);
  }
};

std::string run_command(void (*command)(DiskImage&, Console&), DiskImage& disk,
                        std::string script) {
  Console con = memory_console(std::move(script));
  command(disk, con);
  return con.captured;
}

std::string typed(const DosName& name) { return std::string(dos_name_text(name)) + "\n"; }

// The file count from the last line of D: "%d files, %d K free".
int listed_files(DiskImage& disk) {
  std::string listing = run_command(cmd_directory, disk, "");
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

std::vector<std::uint8_t> read_host_file(const std::string& path) {
  std::error_code error;
  std::vector<std::uint8_t> data(fs::file_size(path, error));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return data;
}

void write_host_file(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out.good()) std::abort();
}

// After S stored the file under a new name: D and L agree with it.
void check_stored_file(Fixture& f, int files_before, bool hidden_entries) {
  DiskImage& disk = f.fuzz.disk;
  if (!hidden_entries && listed_files(disk) != files_before + 1)
    fail("D's file count did not grow by one");
  std::optional<int> slot = first_slot_named(disk, f.fuzz.store_name);
  if (!slot) fail("the stored name is in no slot");
  if (is_data_sector_slot(disk, *slot)) return;
  fs::remove(f.folder.output);
  std::string loaded =
      run_command(cmd_load_from_image, disk, typed(f.fuzz.store_name) + f.folder.output + "\n");
  if (!loaded.starts_with("Filename: Save file as:Filename ")) fail("L did not copy the file");
  if (read_host_file(f.folder.output) != f.fuzz.host_file) fail("L gave back other bytes");
}

std::size_t entry_offset(DiskImage& disk, int index) {
  return static_cast<std::size_t>(directory_slot(disk, index).data() - disk.bytes.get());
}

// Whether the image differs from before only within bytes from to to of one entry.
bool only_entry_bytes_changed(const std::vector<std::uint8_t>& before, DiskImage& disk, int index,
                              std::size_t from, std::size_t to) {
  std::size_t first = entry_offset(disk, index) + from;
  std::size_t last = entry_offset(disk, index) + to;
  return std::memcmp(before.data(), disk.bytes.get(), first) == 0 &&
         std::memcmp(before.data() + last, disk.bytes.get() + last, kImageSize - last) == 0;
}

void expect_unchanged(const Fixture& f, const char* what) {
  if (std::memcmp(f.before.data(), f.fuzz.disk.bytes.get(), kImageSize) != 0) fail(what);
}

// put, rm, mv and attr as the one-shot commands make them, on the image as S found it.
void check_file_changes(Fixture& f, std::uint8_t choice) {
  DiskImage& disk = f.fuzz.disk;
  disk.recognise_bdos = true;  // as the commands read every image
  std::memcpy(f.before.data(), disk.bytes.get(), kImageSize);

  StoreOptions options;
  options.replace = (choice & 1) != 0;
  if ((choice & 2) != 0) options.start = 16384u + choice * 1000u;
  if (store_file(disk, f.fuzz.store_name, f.fuzz.host_file, options)) {
    expect_unchanged(f, "put refused, yet the image changed");
  } else {
    std::optional<int> slot = find_in_use_name(disk, f.fuzz.store_name);
    if (!slot) fail("put completed, yet no file has its name");
    if (read_file_data(disk, directory_slot(disk, *slot)) != f.fuzz.host_file)
      fail("put completed, yet its file reads back otherwise");
  }

  std::memcpy(f.before.data(), disk.bytes.get(), kImageSize);
  std::optional<int> target = find_in_use_name(disk, f.fuzz.load_name);
  if (!target) return;
  int index = *target;
  switch (choice % 3) {
    case 0:
      if (erase_file(disk, index, (choice & 4) != 0))
        expect_unchanged(f, "rm refused, yet the image changed");
      else if (!only_entry_bytes_changed(f.before, disk, index, kEntryStatus,
                                         kEntrySectorMap + kSectorMapSize) ||
               std::memcmp(f.before.data() + entry_offset(disk, index) + kEntryName,
                           directory_slot(disk, index).data() + kEntryName,
                           kEntrySectorMap - kEntryName) != 0)
        fail("rm changed more than the status byte and the map");
      break;
    case 1:
      if (rename_file(disk, index, f.fuzz.store_name))
        expect_unchanged(f, "mv refused, yet the image changed");
      else if (!only_entry_bytes_changed(f.before, disk, index, kEntryName,
                                         kEntryName + kEntryNameSize) ||
               find_in_use_name(disk, f.fuzz.store_name, index))
        fail("mv changed more than the name, or two files now share it");
      break;
    default:
      set_file_flags(disk, index, (choice & 4) != 0, (choice & 8) != 0);
      if (!only_entry_bytes_changed(f.before, disk, index, kEntryStatus, kEntryStatus + 1) ||
          (f.before[entry_offset(disk, index)] & kTypeMask) !=
              (entry_status(directory_slot(disk, index)) & kTypeMask))
        fail("attr changed more than the flag bits");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  DiskImage& disk = f.fuzz.disk;
  decode_fuzz_case({data, size}, f.fuzz);
  write_host_file(f.folder.host_file, f.fuzz.host_file);
  check_listing_properties(disk);
  check_change_sequence({data, size});
  check_repair_properties(disk);

  int files_before = listed_files(disk);
  run_command(cmd_load_from_image, disk, typed(f.fuzz.load_name) + f.folder.output + "\n");

  bool new_name = !first_slot_named(disk, f.fuzz.store_name);
  bool hidden_entries = entries_behind_the_end(disk);
  std::memcpy(f.before.data(), disk.bytes.get(), kImageSize);
  std::string stored = run_command(cmd_save_into_image, disk,
                                   f.folder.host_file + "\n" + typed(f.fuzz.store_name));
  if (!stored.ends_with("OK\n")) {
    if (std::memcmp(f.before.data(), disk.bytes.get(), kImageSize) != 0)
      fail("S refused, yet the image changed");
  } else if (new_name) {
    check_stored_file(f, files_before, hidden_entries);
  }
  // The same image again, as S found it, for the one-shot commands' changes.
  std::vector<std::uint8_t> found_by_s = f.before;
  std::memcpy(disk.bytes.get(), found_by_s.data(), kImageSize);
  check_file_changes(f, size > 0 ? data[size - 1] : 0);
  disk.recognise_bdos = false;
  return 0;
}
