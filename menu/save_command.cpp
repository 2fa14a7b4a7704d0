// S: copying a host file into the image as a new file, with its prompts and messages.
#include "menu/save_command.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "fs/allocation.h"
#include "menu/prompts.h"

namespace {

// A store that has passed every check: where the file goes, its length, and what its
// sectors held before, to be put back when the store does not happen.
struct StorePlan {
  int slot = 0;
  SectorList sectors;
  std::size_t length = 0;
  // The sectors that held anything but zeros, with those bytes; every other one was all zero.
  std::vector<std::pair<std::size_t, std::array<std::uint8_t, kSectorSize>>> kept;
};

// The plan's sectors as they were before the host file was read into them.
void put_back(DiskImage& disk, const StorePlan& plan) {
  std::size_t next_kept = 0;
  for (std::size_t i = 0; i < plan.sectors.size(); ++i) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, plan.sectors[i].first, plan.sectors[i].second);
    if (next_kept < plan.kept.size() && plan.kept[next_kept].first == i)
      std::ranges::copy(plan.kept[next_kept++].second, bytes.begin());
    else
      std::ranges::fill(bytes, 0);
  }
}

// Reads the host file straight into the sectors where the store puts its data (from byte 9 of
// the first, bytes 0 to 509 of each), so that the file is never held whole beside the image;
// what the sectors held is kept first where it is not all zero. False, with the sectors as
// they were, when the whole length cannot be read.
bool read_into_sectors(DiskImage& disk, InputFile& input, StorePlan& plan) {
  // The sectors a store takes follow one another along each track: each run of them that lies
  // together in the image is looked at whole first, as a new disk's are all zero.
  static constexpr std::array<std::uint8_t, kTrackSideSize> kZeros{};
  auto keep = [&](std::size_t first, std::size_t end, const std::uint8_t* start) {
    if (std::memcmp(start, kZeros.data(), (end - first) * kSectorSize) == 0) return;
    for (std::size_t i = first; i < end; ++i) {
      const std::uint8_t* bytes = start + (i - first) * kSectorSize;
      if (std::memcmp(bytes, kZeros.data(), kSectorSize) == 0) continue;
      plan.kept.emplace_back(i, std::array<std::uint8_t, kSectorSize>{});
      std::copy_n(bytes, kSectorSize, plan.kept.back().second.begin());
    }
  };
  std::vector<std::span<std::uint8_t>> pieces;
  pieces.reserve(plan.sectors.size());
  std::size_t run = 0;
  const std::uint8_t* run_start = nullptr;
  std::size_t left = plan.length;
  for (std::size_t i = 0; i < plan.sectors.size(); ++i) {
    std::span<std::uint8_t> bytes = sector_bytes(disk, plan.sectors[i].first, plan.sectors[i].second);
    bool follows = run_start != nullptr && i - run < kSectorsPerTrack &&
                   bytes.data() == run_start + (i - run) * kSectorSize;
    if (!follows) {
      if (run_start != nullptr) keep(run, i, run_start);
      run = i;
      run_start = bytes.data();
    }
    std::size_t from = i == 0 ? kHeaderSize : 0;
    std::size_t take = std::min(left, kSectorDataSize - from);
    pieces.push_back(bytes.subspan(from, take));
    left -= take;
  }
  if (run_start != nullptr) keep(run, plan.sectors.size(), run_start);
  if (read_scattered(input, pieces).ok()) return true;
  put_back(disk, plan);
  return false;
}

// Every check a store must pass before the name is asked for, in the order the user meets
// them; prints the refusal and gives none when the file cannot be stored. The host file is
// read in full here, so that a short read stores nothing.
std::optional<StorePlan> plan_store(DiskImage& disk, Console& con, InputFile& input) {
  StorePlan plan;
  std::optional<int> slot = first_free_slot(disk);
  if (!slot) {
    write_text(con, "Sorry, Directory full on dsk\n");
    return std::nullopt;
  }
  plan.slot = *slot;
  if (!input.length) {
    write_text(con, "Sorry, there has been a disk read error\n");
    return std::nullopt;
  }
  SectorMap used = used_sector_map(disk);
  std::optional<SectorList> sectors;
  if (file_fits(*input.length, free_sector_count(used)))
    sectors = allocate_sectors(used, file_sector_count(*input.length));
  if (!sectors) {
    write_text(con, "Sorry, Not enough space on dsk\n");
    return std::nullopt;
  }
  plan.sectors = std::move(*sectors);
  // The fit test bounds the length to what the disk can hold, well under a megabyte.
  plan.length = static_cast<std::size_t>(*input.length);
  if (!read_into_sectors(disk, input, plan)) {
    write_text(con, "Sorry, there has been a disk read error\n");
    return std::nullopt;
  }
  return plan;
}

// "t %d s %d, " for every sector but the last, as the chain moves on from it. Built by hand in
// one piece and printed at once: a long file has a pair for each of its sectors.
void print_progress(Console& con, const SectorList& sectors) {
  constexpr std::size_t kMostPerPair = 2 + 3 + 3 + 2 + 2;  // "t 207 s 10, "
  // One pair more than is written: room for decimal_text's widest number at the end.
  std::size_t room = sectors.size() * kMostPerPair + kDecimalDigitsMax;
  std::unique_ptr<char[]> text = std::make_unique_for_overwrite<char[]>(room);
  char* out = text.get();
  for (std::size_t i = 0; i + 1 < sectors.size(); ++i) {
    *out++ = 't';
    *out++ = ' ';
    out += decimal_text(static_cast<std::uint32_t>(sectors[i].first), 0, out);
    *out++ = ' ';
    *out++ = 's';
    *out++ = ' ';
    out += decimal_text(static_cast<std::uint32_t>(sectors[i].second), 0, out);
    *out++ = ',';
    *out++ = ' ';
  }
  write_text(con, std::string_view(text.get(), static_cast<std::size_t>(out - text.get())));
}

}  // namespace

void save_host_file(DiskImage& disk, Console& con, InputFile& input) {
  std::optional<StorePlan> plan = plan_store(disk, con, input);
  if (!plan) return;
  write_text(con, "Save Filename:");
  std::optional<DosName> name = read_dos_name(con);
  if (!name) {  // the input ended: nothing is stored
    put_back(disk, *plan);
    return;
  }
  place_new_file(disk, plan->slot, *name, static_cast<std::uint32_t>(plan->length), plan->sectors);
  print_progress(con, plan->sectors);
  disk.unsaved = true;
  write_text(con, "OK\n");
}

void cmd_save_into_image(DiskImage& disk, Console& con) {
  if (!disk.loaded) return;
  std::optional<InputFile> input = open_for_reading(con);
  if (!input) return;
  save_host_file(disk, con, *input);
}
