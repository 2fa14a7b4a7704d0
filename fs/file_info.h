// What the directory says about each file: type, length, addresses, flags and date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/basic_file.h"
#include "fs/directory.h"
#include "fs/names.h"

struct FileInfo {
  int slot = 0;   // counted in the directory's order, passing over track 4 sector 1
  int index = 0;  // the slot index for directory_slot
  DosName name{};
  std::uint8_t type = 0;
  bool hidden = false;
  bool is_protected = false;
  bool erased = false;
  std::uint32_t length = 0;
  int sectors = 0;
  // None where the field cannot hold one: a directory's, or bytes that give a negative figure
  // (an erased entry's leftovers, damage).
  std::optional<std::int32_t> start;
  ExecuteField execute;
  std::optional<FileDate> date;
  bool recoverable = false;  // an erased entry that undelete can bring back, where asked
  std::optional<BasicLengths> basic;  // BASIC programs: the program's and variables' lengths
  // A compressed save as the directory shows one (listed_save_mode): its save mode, 2 or 3,
  // the length being the content's in memory; 0 for every other file.
  int compressed = 0;
  // The names of the directories that hold the file, outermost first; empty at the top level.
  // Filled by list_files and find_files, which read the tree of directories.
  std::vector<DosName> directories;
  // The slot index of the directory that holds it, -1 at the top level (as directories).
  int parent = -1;
};

// The name a type is shown by: BASIC, CODE, SCREEN$ and so on, or "TYPE n" for a number that
// names no known type.
std::string type_name(std::uint8_t type);

// The name of a known type, as type_name gives it; null for a number that names no known type.
const char* known_type_name(std::uint8_t type);

FileInfo file_info(const DiskImage& disk, int index, int slot);
// The same of the entry at slot index `index`, for a walk that holds it already.
FileInfo file_info(EntryView entry, int index, int slot);

// The files in directory order up to the end-of-directory mark, as the menu's D lists them;
// with include_erased, the erased entries before the mark too.
std::vector<FileInfo> list_files(const DiskImage& disk, bool include_erased);

// Fills in each file's directories and parent from the tree of directories, read once.
void place_files(const DiskImage& disk, std::vector<FileInfo>& files);

// The in-use files (or, with erased, the erased entries) whose names match the pattern, in
// directory order; every slot of the directory is looked at, as the menu's L looks. A pattern
// DIR/NAME (DIR/DIR/NAME and so on) matches within a directory, each part within one, and a
// pattern without '/' the files at the top level; a name's own '/' is written after a
// backslash (path_parts, fs/subdirectories.h). A pattern with '/' that matches no path, of at
// most 10 bytes, matches a top-level file whose name holds the '/' itself.
std::vector<FileInfo> find_files(const DiskImage& disk, std::string_view pattern, bool erased = false);
