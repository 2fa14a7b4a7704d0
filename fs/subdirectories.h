// MasterDos subdirectories: which directory holds each entry, read from the whole directory
// at once, what is wrong with the tree, and making and removing a directory.
//
// A directory is an entry of type DIR that owns no sectors; byte 250 is its number, 1 to 254.
// Byte 254 of every native entry (types 16 up) names the directory that holds it; 0 and 255,
// and a DIR entry's own number, mean the top level. The other computer's files lie at the top
// level. An entry that names no directory, or a directory in a loop of them, is read as lying
// at the top level, and the tree says what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fs/directory.h"
#include "fs/names.h"
#include "host/result.h"

// What can be wrong with the tree. Each is about the entry in slot `index`.
enum class TreeFaultKind {
  kNumberOutOfRange,  // a DIR entry whose number is 0 or 255: it can hold nothing
  kDuplicateNumber,   // a DIR entry with the number of an earlier one (other_index)
  kMissingDirectory,  // an entry naming a directory number that no DIR entry has
  kLoop,              // a DIR entry held, through others, by itself
};

struct TreeFault {
  TreeFaultKind kind = TreeFaultKind::kMissingDirectory;
  int index = 0;
  int number = 0;                  // the directory number concerned
  std::optional<int> other_index;  // kDuplicateNumber: the DIR entry that has the number
};

struct DirectoryTree {
  // For each slot index: the slot index of the DIR entry that holds it, -1 for the top level.
  // Erased entries are placed by their byte 254 too, where it names a directory.
  std::vector<int> parent;
  // For each number 0 to 255: the slot index of the in-use DIR entry that has it, or -1.
  std::vector<int> by_number;
  std::vector<TreeFault> faults;  // in directory order
};

// Whether the entry of this type is a directory, and whether its byte 254 places it.
bool is_directory_type(std::uint8_t type);
bool lies_in_tree(std::uint8_t type);

// Whether an erased entry was a directory: no sectors, no map, and the placeholder first
// sector track 0 sector 1 (its type byte is gone with the erasing).
bool is_erased_directory(EntryView entry);

// The tree of the whole directory, in one pass over it and time linear in its slots. On a disk
// that has no directories (directories_refused) every entry lies at the top level.
DirectoryTree read_directory_tree(const DiskImage& disk);

// The directories that hold the entry in slot `index`, outermost first: empty at the top level.
std::vector<int> holding_directories(const DirectoryTree& tree, int index);

// The number that byte 254 of an entry in the directory at slot `directory` holds: 0 for the
// top level (-1).
std::uint8_t number_of_directory(const DiskImage& disk, int directory);

// The in-use entries that the directory at slot `directory` holds (-1: the top level), in
// directory order.
std::vector<int> directory_contents(const DiskImage& disk, const DirectoryTree& tree, int directory);

// The in-use entries that a path of patterns matches: all but the last part name directories
// (wildcards allowed, each part matching within one directory), the last matches the entries
// in them (erased ones instead with `erased`), all at the top level for a path of one part.
// In directory order.
std::vector<int> match_path(const DiskImage& disk, const DirectoryTree& tree,
                            std::span<const std::string> parts, bool erased);

// The parts of a path pattern split at each '/', one part when there is none. A byte after a
// backslash is one of the part's own, a '/' or a '\' of a name: "a\\/b" is the one part
// "a/b", and "a/b" the two "a" and "b".
std::vector<std::string> path_parts(std::string_view pattern);

// Whether an in-use entry of the name (a to z folded) lies in the directory at slot
// `directory` (-1 the top level), passing over `except`; the first such slot index.
std::optional<int> find_name_in_directory(const DiskImage& disk, const DirectoryTree& tree,
                                          int directory, const DosName& name,
                                          std::optional<int> except = std::nullopt);

// Why directories cannot be made on this disk, or none when they can: a disk whose kind byte
// is 255 is one that only SAMDOS reads, and SAMDOS knows no directories.
std::optional<std::string> directories_refused(const DiskImage& disk);

// Why nothing can be put into the directory at slot `directory`, or none when something can
// (always at the top level, -1): its number must be 1 to 254 and its own, not an earlier
// directory's, or what is put there would lie elsewhere.
std::optional<std::string> holding_refused(const DiskImage& disk, const DirectoryTree& tree,
                                           int directory);

// The number a new directory takes: the lowest, 1 to 254, that no directory has and no entry
// names, so that it takes in no file that named a missing one. None when every one is used.
std::optional<std::uint8_t> free_directory_number(const DiskImage& disk);

