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
