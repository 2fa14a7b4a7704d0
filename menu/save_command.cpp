// S: copying a host file into the image as a new file, with its prompts and messages.
#include "menu/save_command.h"

#include <memory>

#include "fs/allocation.h"
#include "menu/prompts.h"

namespace {

// A store that has passed every check: where the file goes and what it holds.
struct StorePlan {
  int slot = 0;
  SectorList sectors;
  std::unique_ptr<std::uint8_t[]> data;  // not cleared first: the read fills it or fails
  std::size_t length = 0;
};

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
  plan.data = std::make_unique_for_overwrite<std::uint8_t[]>(plan.length);
  if (!read_whole(input, std::span(plan.data.get(), plan.length)).ok()) {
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
  if (!name) return;  // the input ended: nothing is stored
  write_new_file(disk, plan->slot, *name, std::span(plan->data.get(), plan->length),
                 plan->sectors);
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
