// A BASIC program as a file: its data (the program lines, the end marker, the variables) and
// the entry and header bytes that say where each part ends and which line runs at load.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fs/directory.h"
#include "fs/file_changes.h"
#include "fs/names.h"

// The ends of a program's parts as its entry gives them.
struct BasicParts {
  std::uint32_t program_end = 0;  // the program lines and end marker: the program's length
  std::uint32_t numbers_end = 0;
  std::uint32_t gap_end = 0;      // the string and array variables run from here to the end
};
BasicParts basic_parts(EntryView entry);

// The length of the program lines and end marker, and of everything after them (the
// variables), for a BASIC file; none for other types, and the second none when the program
// is said to end past the file's length.
struct BasicLengths {
  std::uint32_t program = 0;
  std::optional<std::uint32_t> variables;
};
std::optional<BasicLengths> basic_lengths(EntryView entry);

// The data of a program file the computer loads: the program (lines and end marker), then the
// variables of a program with none of its own (92 bytes) and a gap of 512 zero bytes, as the
// computer saves a program that has not run.
std::vector<std::uint8_t> basic_file_data(std::span<const std::uint8_t> program);

// Stores a program (lines and end marker) as a BASIC file, with the file shape, entry and
// header the computer writes, autorunning from a line when given. Refused as store_file
// refuses, with the image unchanged.
struct BasicStoreOptions {
  std::optional<std::uint16_t> autorun;
  bool replace = false;
  std::optional<FileDate> date = std::nullopt;  // as StoreOptions has it
  std::optional<int> directory = std::nullopt;  // as StoreOptions has it
};
Status store_basic_program(DiskImage& disk, const DosName& name,
                                  std::span<const std::uint8_t> program,
                                  const BasicStoreOptions& options);
