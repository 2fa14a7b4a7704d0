// The consistency check of a disk's file system: what is wrong, as findings, never printed.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fs/directory.h"
#include "fs/file_info.h"
#include "fs/names.h"

// error: data is lost or will be; warning: inconsistent, but every file still reads whole;
// note: unusual but valid.
enum class Severity { kError, kWarning, kNote };

const char* severity_name(Severity severity);

// A message in parts: text, and the names of other files, which the front end shows escaped.
using MessagePart = std::variant<std::string, DosName>;
using Message = std::vector<MessagePart>;

struct Finding {
  Severity severity = Severity::kError;
  std::string code;                // stable, for scripts: "chain_loop", "cross_linked" and so on
  std::optional<int> index;        // the file's slot index; none for the disk as a whole
  std::optional<int> slot;         // the same slot counted as the listing counts it
  std::optional<DosName> name;     // the file's name
  std::optional<int> other_index;  // the other file of a cross-link
  Message message;
};

// How the check reads a file of a type: whether it has a chain of linked sectors, where its
// data starts in the first sector, and whether that sector starts with a header to compare
// with the entry.
struct FileRules {
  bool chained = true;
  std::size_t data_offset = kHeaderSize;
  bool has_header = true;
};
FileRules file_rules(std::uint8_t type);

// The sectors a file of `length` bytes needs on its chain: at least the first.
std::uint64_t needed_sectors(const FileRules& rules, std::uint64_t length);

// A sector chain as the links give it, followed from its first sector until a link of
// track 0 sector 0. Each sector is visited once, so a chain that loops ends there.
struct ChainWalk {
  enum class End { kTerminated, kBadFirst, kBadLink, kLoop };
  End end = End::kTerminated;
  SectorList sectors;  // the sectors reached, all on the disk, in chain order
  std::pair<TrackNumber, SectorNumber> stop{};  // kBadFirst/kBadLink: the link; kLoop: the sector met again
};
ChainWalk walk_chain(const DiskImage& disk, TrackNumber track, SectorNumber sector);

// Whether a sector belongs to the directory: tracks 0 to 3, and on a longer directory the
// rest of its tracks from track 4 sector 2.
bool is_directory_sector(const DiskImage& disk, TrackNumber track, SectorNumber sector);

// The free sectors as the directory listing counts them: the data sectors less the sector
// counts of the in-use entries up to the end of the directory.
int listed_free_sectors(DiskImage& disk);

// Everything wrong with the image, disk-wide findings first, then each file's in directory
// order, then the cross-links. Bounded on any image.
std::vector<Finding> check_image(DiskImage& disk);

// Whether the findings hold an error or a warning.
bool has_problems(const std::vector<Finding>& findings);

// "track T sector S"
std::string sector_text(TrackNumber track, SectorNumber sector);

// The fields of a file's header, read as the entry's are.
struct HeaderFields {
  std::uint8_t type = 0;     // the low 6 bits of byte 0
  std::uint32_t length = 0;  // pages x 16384 + the 16-bit remainder
  std::int32_t start = 0;    // (page & 31) x 16384 + offset - 16384
};
HeaderFields read_header(std::span<const std::uint8_t> first_sector);

// The data sector at a map position (0 to 1559).
std::pair<TrackNumber, SectorNumber> map_sector(int position);

// A sector's number within the image, 0 to 1599, for a sector that is on the disk.
int sector_number(TrackNumber track, SectorNumber sector);

// The sector of a number that sector_number gives.
std::pair<TrackNumber, SectorNumber> numbered_sector(int number);

// For each sector of the image by its number, the slot index of the first in-use file whose
// map or chain holds it; -1 for none.
std::vector<int> sector_owners(DiskImage& disk);

// The walk over the directory, the maps and the chains that the check judges, for those that
// show its findings in other ways (the map of the disk).

inline constexpr int kImageSectors = kCylinders * kSides * kSectorsPerTrack;  // 1600
using SectorSet = std::bitset<kImageSectors>;  // sectors by sector_number

// One in-use file as its entry, its map and its chain give it. Of the chain it keeps what the
// findings need rather than its list of sectors, so that a walk of many files stays small.
struct FileWalk {
  FileInfo info;
  bool after_end = false;  // in use behind the end of the directory
  FileRules rules;
  ChainWalk::End chain_end = ChainWalk::End::kTerminated;  // for a type with a chain
  std::pair<TrackNumber, SectorNumber> chain_stop{};        // as ChainWalk::stop
  std::uint64_t chain_length = 0;                           // the sectors on the chain
  std::pair<TrackNumber, SectorNumber> chain_last{};        // the last of them
  // The first sector of the chain, in chain order, that belongs to the directory.
  std::optional<std::pair<TrackNumber, SectorNumber>> into_directory;
  std::uint64_t needed = 0;  // the sectors its length needs on the chain
  SectorSet in_map;
  SectorSet on_chain;
};

// The sectors a file claims, among which cross-links are: its map and its chain, outside the
// directory.
SectorSet claimed_sectors(const FileWalk& file, const SectorSet& directory);

// The directory's sectors and each in-use file of every slot, in directory order.
struct DiskWalk {
  SectorSet directory;
  std::vector<FileWalk> files;
};
DiskWalk walk_disk(DiskImage& disk);

// Whether the file has a chain that reaches its length (even if it goes on past it).
bool chain_covers_length(const FileWalk& file);
// Whether the file has a chain that is broken: its first sector or a link off the disk, a loop
// or an end before the length, or a run into the directory.
bool chain_broken(const FileWalk& file);
// For a chain that covers the length: its sectors outside the directory that the map lacks,
// and the map's sectors that are not on it. Empty otherwise.
SectorSet chain_not_in_map(const FileWalk& file, const SectorSet& directory);
SectorSet map_not_on_chain(const FileWalk& file);

// Calls visit(sector, first, later) for each sector that more than one file claims, once for
// each file after the first that claims it, with their indexes in walk.files: in the order of
// the later files and, for each, of the sectors.
void for_each_shared_sector(const DiskWalk& walk,
                            const std::function<void(int, std::size_t, std::size_t)>& visit);
