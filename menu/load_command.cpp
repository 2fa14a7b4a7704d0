// L: the name search, the chain walk, the host file written from the sectors and the report.
#include "menu/load_command.h"

#include <cstring>
#include <memory>

#include "fs/compressed_save.h"
#include "fs/file_content.h"
#include "fs/file_data.h"
#include "menu/prompts.h"

namespace {

// The execute field: the address the file runs at, a BASIC program's autorun line, or 65535
// when the entry has neither.
int report_execute(EntryView entry) {
  constexpr int kNone = 65535;
  ExecuteField field = entry_execute(entry);
  if (field.autorun_line) return *field.autorun_line;
  return field.address.value_or(kNone);
}

void print_report(Console& con, const DosName& name, EntryView entry) {
  write_text(con, "Filename ");
  write_text(con, dos_name_text(name));
  // The start address is a signed figure: page 0 with a small offset lies below zero.
  print_format(con, " Length %d Start %d Execute %d \n", static_cast<int>(entry_length(entry)),
               static_cast<int>(entry_start_address(entry)), report_execute(entry));
}

}  // namespace

void cmd_load_from_image(DiskImage& disk, Console& con) {
  if (!disk.loaded) return;
  write_text(con, "Filename: ");
  std::optional<DosName> name = read_dos_name(con);
  if (!name) return;
  std::optional<int> slot = find_slot_by_name(disk, *name);
  if (!slot) {
    write_text(con, "\nFile ");
    write_text(con, dos_name_text(*name));
    write_text(con, " not found\n");
    return;
  }
  DirectoryEntry entry = directory_slot(disk, *slot);
  // A compressed save is written as LOAD would put it in memory, decoded whole first, so that
  // the Length reported is the length of what was written; any other file goes out from its
  // sectors. Either is judged before the host file is named: a damaged chain writes nothing.
  std::optional<std::vector<std::uint8_t>> decoded;
  std::optional<ChainWalk> chain;
  bool compressed = compressed_save(disk, entry).has_value();
  if (compressed)
    decoded = read_loaded_data(disk, entry);
  else
    chain = file_data_chain(disk, entry);
  if (compressed ? !decoded : !chain) {
    // The host file is asked for but not opened: opening a file in place would already
    // empty it, and nothing is to be written.
    if (prompt_word(con, kSaveFilePrompt))
      write_text(con, "Sorry, the file's sector chain is damaged\n");
    return;
  }
  Result<OutputFile> output = open_for_writing(con);
  if (!output) {
    // A file that could be opened but not replaced safely is a failed write: it is kept whole.
    if (output.failure().reason_as<HostReason>() == HostReason::kNoTemporary)
      write_text(con, "Sorry, there has been a disk write error\n");
    return;
  }
  if (compressed) {
    if (!commit_output_file(*output, *decoded).ok()) {
      write_text(con, "Sorry, there has been a disk write error\n");
      return;
    }
    print_report(con, *name, entry);
    return;
  }
  // The data goes out a block at a time, gathered from the sectors: the file is never held
  // whole beside the image.
  constexpr std::size_t kBlock = 32 * 1024;
  auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
  std::size_t held = 0;
  bool written = each_file_data_piece(disk, entry, *chain, [&](std::span<const std::uint8_t> piece) {
    if (held + piece.size() > kBlock) {
      if (!append_output_file(*output, std::span(block.get(), held)).ok()) return false;
      held = 0;
    }
    std::memcpy(block.get() + held, piece.data(), piece.size());
    held += piece.size();
    return true;
  });
  if (!written || !commit_output_file(*output, std::span(block.get(), held)).ok()) {
    write_text(con, "Sorry, there has been a disk write error\n");
    return;
  }
  print_report(con, *name, entry);
}
