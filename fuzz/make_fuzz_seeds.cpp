// Writes the seeds of every fuzz target, each into a folder of its own named after the target:
//   make_fuzz_seeds DIR    writes DIR/fuzz_menu/, DIR/fuzz_listing/, ...
// A target's seeds are written by one function here, named in the table at the end.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/manifest.h"
#include "fuzz/basic_seeds.h"
#include "fuzz/damaged_image.h"
#include "fuzz/fuzz_compressed.h"
#include "fuzz/forms_seeds.h"
#include "fuzz/hard_disk_seeds.h"
#include "tests/support/compressed_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/screen_fixture.h"

namespace {

namespace fs = std::filesystem;

void write_seed(const fs::path& folder, const std::string& name,
                const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(folder);
  write_file((folder / name).string(), bytes);
}

DosName dos_name(const std::string& text) {
  DosName name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

struct Seed {
  std::string file;
  FixtureImage image;
  std::uint16_t host_length = 1012;
  std::string load_name = "MISSING";
  std::string store_name = "NEWFILE";
};

// Files stored one after the other from track 4 sector 1 on.
void add_files(FixtureImage& image, int first_slot, int count, std::size_t length,
               std::size_t skip = 0) {
  std::size_t sectors = file_sector_count(length);
  for (int i = 0; i < count; ++i) {
    image.add_file(first_slot + i, "FILE" + std::to_string(i), pattern_bytes(length, i),
                   FixtureImage::data_sectors(sectors, skip + sectors * i));
  }
}

// Damaged images built with the fixture builder, each with a host file to store and names to
// look for, in the input format of damaged_image.h.
std::vector<Seed> damaged_images() {
  std::vector<Seed> seeds(17);
  seeds[0].file = "empty-masterdos";
  seeds[0].host_length = 0;

  seeds[1].file = "samdos-files";
  seeds[1].image.set_kind(kSamdosKind);
  add_files(seeds[1].image, 0, 4, 1500);
  seeds[1].image.slot(2)[kEntryStatus] = 0;  // erased, still holding its sectors
  seeds[1].load_name = "file1";
  seeds[1].host_length = 502;

  seeds[2].file = "masterdos-6-tracks";
  seeds[2].image.set_kind(2).set_disk_name("GAMES DISK");
  add_files(seeds[2].image, 0, 3, 20000, 20);  // from track 6 on, behind the directory's sectors
  seeds[2].load_name = "FILE2";
  seeds[2].host_length = 16385;

  seeds[3].file = "masterdos-80-tracks";
  seeds[3].image.set_kind(200).set_disk_name("BIG");
  seeds[3].image.add_file(0, "ONLY", pattern_bytes(900, 3), {{128, 1}, {128, 2}});
  seeds[3].load_name = "only";

  seeds[4].file = "chain-loops";
  seeds[4].image.add_file(0, "LOOP", pattern_bytes(5000, 4), FixtureImage::data_sectors(10));
  seeds[4].image.disk().bytes[sector_position(4, 3) + kLinkTrack] = 4;  // back to sector 2
  seeds[4].image.disk().bytes[sector_position(4, 3) + kLinkSector] = 2;
  seeds[4].load_name = "LOOP";

  seeds[5].file = "links-outside";
  add_files(seeds[5].image, 0, 2, 1200);
  seeds[5].image.disk().bytes[sector_position(4, 1) + kLinkTrack] = 100;  // names no track
  seeds[5].image.slot(1)[kEntryFirstSector] = 0;                          // there is no sector 0
  seeds[5].load_name = "FILE0";

  seeds[6].file = "disk-full";
  seeds[6].image.add_entry(0, kStoredFileStatus, "HUGE", 1550, 790000);
  std::ranges::fill(entry_map(seeds[6].image.slot(0)), std::uint8_t{0xFF});
  seeds[6].host_length = 600;

  seeds[7].file = "directory-full";
  seeds[7].image.set_kind(kSamdosKind);
  for (int slot = 0; slot < 80; ++slot)
    seeds[7].image.add_entry(slot, kStoredFileStatus, "ENTRY" + std::to_string(slot), 0, 0);
  seeds[7].host_length = 10;

  seeds[8].file = "entries-behind-the-end";
  add_files(seeds[8].image, 0, 3, 700);
  seeds[8].image.slot(1)[kEntryStatus] = 0;
  seeds[8].image.slot(1)[kEntryName] = 0;  // the end mark, with an entry behind it
  seeds[8].load_name = "FILE2";

  seeds[9].file = "same-name";
  add_files(seeds[9].image, 0, 2, 300);
  seeds[9].image.add_file(2, "NEWFILE", pattern_bytes(10, 9), FixtureImage::data_sectors(1, 5));
  seeds[9].load_name = "newfile";

  seeds[10].file = "largest-host-file";
  seeds[10].image.set_kind(1);
  seeds[10].host_length = 65535;

  seeds[11].file = "side-1-wrap";  // side 0 all used but its last sector
  seeds[11].image.add_entry(0, kStoredFileStatus, "SIDE0", kSide0MapPositions - 1, 0);
  for (int position = 0; position < kSide0MapPositions - 1; ++position)
    map_set(entry_map(seeds[11].image.slot(0)), position);
  seeds[11].host_length = 2000;

  // A loop after a thousand sectors. Its data is one byte throughout, so that the chain up to
  // the loop is one run of the input (some 700 bytes, where a record a sector took 515 KB).
  seeds[12].file = "late-loop-and-directory";
  SectorList long_chain = FixtureImage::data_sectors(1200);
  seeds[12].image.add_file(0, "LONG", Bytes(501 + 1199 * 510, 0x4C), long_chain);
  seeds[12].image.set_link(long_chain[999], long_chain[500]);
  seeds[12].image.add_file(1, "INTODIR", pattern_bytes(2000, 13), FixtureImage::data_sectors(4, 1200));
  seeds[12].image.set_link(FixtureImage::data_sectors(4, 1200)[1], {2, 7});
  seeds[12].load_name = "LONG";

  seeds[13].file = "subdirectory";  // the peer's disk, with a directory inside its directory
  seeds[13].image = subdirectory_image(true);
  add_directory_entry(seeds[13].image, 2, "deeper", 2, 1);
  seeds[13].image.add_file(3, "inner", pattern_bytes(700, 12), FixtureImage::data_sectors(2, 1));
  seeds[13].image.slot(3)[kEntryParentDirectory] = 2;
  seeds[13].load_name = "subdir";
  seeds[13].store_name = "code";

  seeds[14].file = "directory-tree-faults";  // a loop, a number twice, one out of range, an orphan
  add_directory_entry(seeds[14].image, 0, "a", 1, 2);
  add_directory_entry(seeds[14].image, 1, "b", 2, 1);
  add_directory_entry(seeds[14].image, 2, "twin", 2, 0);
  add_directory_entry(seeds[14].image, 3, "none", 255, 0);
  seeds[14].image.add_file(4, "orphan", pattern_bytes(300, 13), FixtureImage::data_sectors(1));
  seeds[14].image.slot(4)[kEntryParentDirectory] = 99;
  seeds[14].image.set_map_bit(2, {4, 5}, true);  // a directory that claims a sector
  seeds[14].load_name = "b";

  seeds[15].file = "compressed-saves";  // whole in save modes 2 and 3, cut short, a link broken
  Bytes code = pattern_bytes(4000, 15);
  std::fill_n(code.begin() + 500, 2500, std::uint8_t{0x22});
  Bytes screen = screen_file_data(4, Bytes(screen_memory(4), 0x33));
  std::size_t used = add_compressed_file(seeds[15].image, 0, "CODE", kTypeCode, code,
                                         compress_bytes(code), SaveMode::kBytes);
  used += add_compressed_file(seeds[15].image, 1, "SCREEN", kTypeScreen, screen,
                              compress_nibbles(screen, 4), SaveMode::kNibbles, 4, used);
  Bytes long_code = pattern_bytes(6000, 16);
  std::fill_n(long_code.begin() + 1000, 3000, std::uint8_t{0x44});
  std::size_t cut = add_compressed_file(seeds[15].image, 2, "CUT", kTypeCode, long_code,
                                        compress_bytes(long_code), SaveMode::kBytes, 1, used);
  seeds[15].image.set_link(FixtureImage::data_sectors(1, used)[0], {0, 0});
  used += cut;
  add_compressed_file(seeds[15].image, 3, "BROKEN", kTypeCode, long_code, compress_bytes(long_code),
                      SaveMode::kBytes, 1, used);
  seeds[15].image.set_link(FixtureImage::data_sectors(1, used)[0], {200, 3});
  seeds[15].load_name = "CODE";

  // Names that read as paths: the directory "a" holding "b" beside a top-level "a/b", a name
  // with a backslash, and directories deeper than a line of 80 columns shows whole.
  seeds[16].file = "slashes-in-names";
  add_directory_entry(seeds[16].image, 0, "a", 1, 0);
  seeds[16].image.add_file(1, "b", pattern_bytes(300, 14), FixtureImage::data_sectors(1));
  seeds[16].image.slot(1)[kEntryParentDirectory] = 1;
  seeds[16].image.add_file(2, "a/b", pattern_bytes(400, 15), FixtureImage::data_sectors(1, 1));
  seeds[16].image.add_file(3, "x\\y/", pattern_bytes(500, 16), FixtureImage::data_sectors(2, 2));
  for (int level = 0; level < 9; ++level)
    add_directory_entry(seeds[16].image, 4 + level, "directory" + std::to_string(level),
                        static_cast<std::uint8_t>(2 + level),
                        static_cast<std::uint8_t>(level == 0 ? 1 : 1 + level));
  seeds[16].load_name = "a/b";
  return seeds;
}

// The seeds of every target that reads its input as a damaged image: menu, listing, check and
// the single changes.
void damaged_image_seeds(const fs::path& folder) {
  for (Seed& seed : damaged_images())
    write_seed(folder, seed.file,
               encode_fuzz_case(seed.image.disk(), seed.host_length, 1, dos_name(seed.load_name),
                                dos_name(seed.store_name)));
}

// Sequences of changes on a new disk: the disk's kind, then (operation, choice) pairs, a put's
// two length bytes after its pair (see fuzz_sequence.cpp).
void change_sequence_seeds(const fs::path& folder) {
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sequences = {
      {"put-rm-put", {0, 0, 2, 4, 0, 1, 0, 0, 2, 0, 0, 2}},
      {"samdos-collisions", {1, 0, 0, 0, 100, 0, 1, 0, 50, 4, 1, 0, 200, 2, 0}},
      {"masterdos-20-tracks", {2, 16, 0, 3, 255, 255, 8, 4, 1, 0, 3, 1, 12, 2, 2, 1}},
      {"screen-and-execute", {0, 24, 2, 0, 24, 0, 5, 1, 0, 3, 0, 7, 1, 1}},
      {"long-files", {0, 64, 5, 255, 255, 64, 4, 255, 255, 192, 3, 40, 0, 1, 0, 0, 1, 0, 0}},
  };
  for (const auto& [name, bytes] : sequences) write_seed(folder, name, bytes);
}

// The damaged images, and the manifests unpack writes for some of them, as pack reads them.
void manifest_seeds(const fs::path& folder) {
  damaged_image_seeds(folder);
  for (Seed& seed : damaged_images()) {
    DiskImage& disk = seed.image.disk();
    disk.recognise_bdos = true;
    Result<Archive> archive = archive_of_image(disk, distinct_host_names);
    if (!archive) continue;
    std::string text = manifest_text(disk, *archive);
    write_seed(folder, seed.file + ".json", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The manifest of the names that read as paths, edited to name a host file outside its
  // folder, or through a folder's own name.
  std::vector<Seed> seeds = damaged_images();
  DiskImage& slashes = seeds[16].image.disk();
  slashes.recognise_bdos = true;
  Result<Archive> archive = archive_of_image(slashes, distinct_host_names);
  if (!archive) return;
  const std::string text = manifest_text(slashes, *archive);
  const std::string named = R"("file": "a/b")";
  const std::pair<const char*, const char*> outside[] = {
      {"parent", "../outside"}, {"parent-inside", "a/../../outside"}, {"absolute", "/etc/passwd"},
      {"escaped-slash", "a%2Fb"}, {"dot", "a/./b"}};
  for (const auto& [seed, file] : outside) {
    std::string edited = text;
    if (std::size_t at = edited.find(named); at != std::string::npos)
      edited.replace(at, named.size(), std::string(R"("file": ")") + file + "\"");
    write_seed(folder, std::string("slashes-in-names-") + seed + ".json",
               std::vector<std::uint8_t>(edited.begin(), edited.end()));
  }
}

// Compressed saves of CODE in save mode 2 and of a screen of each mode in save modes 2 and 3,
// from content with runs, escapes and noise; a plain save; and two damaged ones, cut short and
// with a block that gives more than the length.
void compressed_seeds(const fs::path& folder) {
  auto with_runs = [](Bytes content) {
    for (std::size_t at = 0; at + 400 < content.size(); at += 1000)
      std::fill_n(content.begin() + static_cast<std::ptrdiff_t>(at), 300 + at % 97, std::uint8_t{0x11});
    return content;
  };
  auto seed = [&](const std::string& name, SaveMode mode, std::uint8_t type, int screen_mode,
                  const Bytes& content, const Bytes& stored) {
    CompressedFields fields{.mode = mode, .type = type,
                            .length = static_cast<std::uint32_t>(content.size()),
                            .screen_mode = screen_mode};
    write_seed(folder, name, fuzz_compressed_input(fields, stored));
  };
  Bytes code = with_runs(pattern_bytes(3000, 1));
  seed("code-mode-2", SaveMode::kBytes, kTypeCode, 1, code,
       compress_bytes(code, {.escape = code[5], .block_size = 700}));
  seed("code-plain", SaveMode::kPlain, kTypeCode, 1, code, code);
  for (int mode = 1; mode <= 4; ++mode) {
    Bytes screen = screen_file_data(mode, with_runs(pattern_bytes(screen_memory(mode), mode)));
    std::string name = "screen-" + std::to_string(mode);
    seed(name + "-mode-2", SaveMode::kBytes, kTypeScreen, mode, screen, compress_bytes(screen));
    seed(name + "-mode-3", SaveMode::kNibbles, kTypeScreen, mode, screen,
         compress_nibbles(screen, mode, {.escape = static_cast<std::uint8_t>(mode), .shortest_run = 4,
                                         .end_bytes_before_palette = 1}));
  }
  Bytes cut = compress_bytes(code);
  cut.resize(cut.size() / 2);
  seed("code-cut", SaveMode::kBytes, kTypeCode, 1, code, cut);
  seed("code-longer", SaveMode::kBytes, kTypeCode, 1, Bytes(100), compress_bytes(code));
}

struct TargetSeeds {
  const char* target;
  void (*write)(const fs::path& folder);
};

constexpr TargetSeeds kTargets[] = {
    {"fuzz_menu", damaged_image_seeds},
    {"fuzz_listing", damaged_image_seeds},
    {"fuzz_check", damaged_image_seeds},
    {"fuzz_change", damaged_image_seeds},
    {"fuzz_sequence", change_sequence_seeds},
    {"fuzz_manifest", manifest_seeds},
    {"fuzz_basic", write_basic_seeds},
    {"fuzz_forms", write_forms_seeds},
    {"fuzz_hard_disk", write_hard_disk_seeds},
    {"fuzz_collection", damaged_image_seeds},
    {"fuzz_compressed", compressed_seeds},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  for (const TargetSeeds& target : kTargets) {
    fs::path folder = fs::path(argv[1]) / target.target;
    fs::remove_all(folder);
    target.write(folder);
    std::printf("seeds of %s in %s\n", target.target, folder.string().c_str());
  }
  return 0;
}
