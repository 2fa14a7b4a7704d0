// Builds disk images for tests: directory entries, sector maps and sector chains, in code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fs/directory.h"
#include "image/disk_image.h"
#include "image/form_layout.h"
#include "tests/support/test_support.h"

class FixtureImage {
 public:
  FixtureImage();  // all zero: a MasterDos disk with 4 directory tracks, loaded
  explicit FixtureImage(const Bytes& bytes);  // a copy of an image's bytes, loaded

  DiskImage& disk() { return disk_; }
  DirectoryEntry slot(int index) { return directory_slot(disk_, index); }

  FixtureImage& set_kind(std::uint8_t kind);
  FixtureImage& set_disk_name(const std::string& name);  // up to 10 bytes, the rest left 0

  // Fills an entry's status, name (space-padded to 10), sector count and length.
  FixtureImage& add_entry(int index, std::uint8_t status, const std::string& name,
                          int sector_count, std::uint32_t length);

  // Stores a file as the disk operating system would: entry, header, map and the chain over
  // the given sectors (as many as its length needs), with start and execute addresses.
  FixtureImage& add_file(int index, const std::string& name, const Bytes& data,
                         const SectorList& sectors, std::uint8_t status = kStoredFileStatus);

  // The sectors from track 4 sector 1 on, in map order, skipping `skip` of them first.
  static SectorList data_sectors(std::size_t count, std::size_t skip = 0);

  Bytes bytes() const;
  void save(const std::string& path) const;

  // Stores a file as the menu's S does: write_new_file in the first free slot, on the first
  // free sectors. Returns the slot index.
  int store(const std::string& name, const Bytes& data);

  // Erases the file in a slot as rm does: status 0 and the map cleared, the rest kept.
  FixtureImage& erase(int index);

  // Sets the link at the end of a sector to another (track 0 sector 0 ends a chain).
  FixtureImage& set_link(std::pair<TrackNumber, SectorNumber> from,
                         std::pair<TrackNumber, SectorNumber> to);

  // Sets or clears a sector's bit in the map of a slot.
  FixtureImage& set_map_bit(int index, std::pair<TrackNumber, SectorNumber> sector, bool on);

  // The bytes of a sector, for damaging them.
  std::span<std::uint8_t> sector_data(std::pair<TrackNumber, SectorNumber> sector);

 private:
  DiskImage disk_;
};

// Bytes 210 to 219 of a file of the other computer's types 1 to 13.
struct ForeignFileFields {
  std::uint32_t length = 0;   // byte 210 counts 65536 bytes, 212 to 213 the rest
  std::uint16_t start = 0;    // 214 to 215
  std::uint8_t array_name = 0;  // 216
  std::uint16_t execute = 0;  // 218 to 219: the execute address or the autorun line
  std::uint16_t program_length = 0;  // type 1: 216 to 217 (over array_name) when not 0
};

// Stores a file of type 1 to 13 as the other computer's system lays it out: the entry with the
// given fields (the native fields 236 to 249 left 0), its map and sector count, and `data`
// over as many of `sectors` as it needs: after a 9-byte header (a copy of entry bytes 211 to
// 219) along a chain for types 1 to 4 and 7, from the first byte along a chain for types 5, 6,
// 9, 10, 11 and 13, and for types 8 and 12 as whole 512-byte sectors with no links (a multiple
// of 512 bytes, one sector each).
void add_foreign_file(FixtureImage& image, int index, std::uint8_t type, const std::string& name,
                      const Bytes& data, const SectorList& sectors,
                      const ForeignFileFields& fields);

// One file of the other computer's types on the disk that add_foreign_files builds, with what
// the commands must show for it and the bytes they must copy out.
struct ForeignFixtureFile {
  std::string name;
  std::uint8_t type = 0;
  Bytes data;
  int sectors = 0;
  std::optional<std::int32_t> start;
  std::optional<std::int32_t> execute;
  std::optional<std::uint16_t> autorun;
};

// A file of each of the types 1 to 13 in slots 0 to 12, in that order, over consecutive sectors
// from track 4 sector 1 on, as a consistent disk holds them: lengths set in bytes 210 to 219
// for most, the length 0 defaults of types 5, 6, 9 and 11, and the two whole-sector types.
std::vector<ForeignFixtureFile> add_foreign_files(FixtureImage& image);

// Writes bytes into an entry from `offset` on.
void set_entry_bytes(FixtureImage& image, int index, std::size_t offset, const Bytes& bytes);

// The file holding an image in the form a file of that name takes, or in the layout given.
Bytes image_in_form(const Bytes& image, const std::string& name,
                    std::optional<ImageLayout> layout = std::nullopt);

// The image as an EDSK file with the odd tracks a copy-protected disk has (returned in odd:
// 3, 133, 140 and 207): cylinder 3 lists nine sectors (id 7 left out), a sector of cylinder 5
// side 1 has a data CRC error, the sector of id 9 on cylinder 12 side 1 has another
// cylinder's id, and cylinder 79 side 1 is unformatted.
Bytes edsk_with_odd_tracks(const Bytes& image, std::vector<TrackNumber>& odd);

// A random image of the kind a disk operating system leaves, from a seed: SAMDOS, or MasterDos
// with a label, a serial and 4 to 8 directory tracks (sometimes more than 80 files); files of
// the native types and of unknown types, hidden and protected, with dates, autorun lines,
// execute addresses and odd bytes in every field that does not say where the file lies; files
// of the other computer's types 1 to 13 (never in the first slot) laid out by their own rules,
// with their length in bytes 210 to 219 or the 0 that gives their default and odd bytes from
// 220 on; spread over the disk in random sectors, with erased entries between them. Every
// chain is whole and every map matches its chain.
FixtureImage random_filled_image(std::uint32_t seed);

// The MasterDos disk with one subdirectory of a peer's test disks, byte for byte in its two
// entries and the CODE file's header: slot 0 the directory "subdir" (number 1, at the top
// level, no sectors, first sector the placeholder track 0 sector 1, dated 4 October 2025
// 00:48), slot 1 the 5-byte CODE file "code" on track 4 sector 1, held by directory 1. With
// driver_bytes, bytes 232 to 235 of the directory hold 21 17 40 33, as on the peer's second
// disk. The file's data is `code_data`.
FixtureImage subdirectory_image(bool driver_bytes = false);
inline const Bytes kSubdirectoryCodeData = {'h', 'e', 'l', 'l', 'o'};

// An image whose every byte is non-zero and tells its position, with the first slot's kind
// byte (and the BDOS mark) as given: a read of any part of it shows which part it was.
Bytes marked_image(std::uint8_t kind, bool bdos, std::uint32_t seed);

// A directory entry in slot `index`: type DIR, no sectors, the placeholder first sector, its
// number in byte 250 and the directory that holds it in byte 254 (0 the top level).
void add_directory_entry(FixtureImage& image, int index, const std::string& name,
                         std::uint8_t number, std::uint8_t parent);

// Three files and an erased entry, with each kind of damage the map of the disk shows:
// ALPHA (slot 0, 3000 bytes on track 10 sectors 1 to 6) whose map lacks track 10 sector 3;
// "B&<ETA>" (slot 1, 1200 bytes on track 20 sectors 1 to 3) whose map also holds track 10
// sector 6, ALPHA's; "G\x01MMA" (slot 2, 2000 bytes on track 130 sectors 1 to 4) whose chain
// ends after sector 2; and an erased entry (slot 3) whose map still holds track 40 sectors 1
// and 2.
FixtureImage mapped_damage_image();
