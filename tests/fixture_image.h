// Builds disk images for tests: directory entries, sector maps and sector chains, in code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fs/directory.h"
#include "image/disk_image.h"
#include "tests/test_support.h"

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

 private:
  DiskImage disk_;
};

// Writes bytes into an entry from `offset` on.
void set_entry_bytes(FixtureImage& image, int index, std::size_t offset, const Bytes& bytes);

// A random image of the kind a disk operating system leaves, from a seed: SAMDOS, or MasterDos
// with a label, a serial and 4 to 8 directory tracks (sometimes more than 80 files); files of
// the native types, of types 1 to 13 and of unknown types, hidden and protected, with dates,
// autorun lines, execute addresses and odd bytes in every field that does not say where the
// file lies, spread over the disk in random sectors, with erased entries between them. Every
// chain is whole and every map matches its chain.
FixtureImage random_filled_image(std::uint32_t seed);
