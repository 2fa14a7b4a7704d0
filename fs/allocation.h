// Room for a new file: the sectors and slot it may take, and writing it there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/names.h"
#include "image/disk_image.h"

// The map positions a new file may not take: every position set in the map of any directory
// slot, erased entries included (their sectors are still held), and the directory's own
// sectors beyond track 3. Track 4 sector 1 holds data on a directory longer than 4 tracks, so
// its two slots are passed over.
SectorMap used_sector_map(const DiskImage& disk);

// The two parts of used_sector_map, for a pass over the directory that gathers more: adds the
// positions set in one slot's map to `used`, and the directory's own sectors beyond track 3.
void add_slot_map(std::span<std::uint8_t, kSectorMapSize> used, EntryView entry);
void reserve_directory_sectors(const DiskImage& disk, std::span<std::uint8_t, kSectorMapSize> used);

// The slot that receives a new entry: the first whose status is free (an erased entry counts
// as free), passing over track 4 sector 1 on a long directory. None when the directory is full.
std::optional<int> first_free_slot(const DiskImage& disk);

// The positions clear in a map, out of 1560.
int free_sector_count(std::span<const std::uint8_t, kSectorMapSize> map);

// Whether a file of `length` bytes fits in `free_sectors` sectors: up to 510 bytes a sector,
// less the 9-byte header.
bool file_fits(std::uint64_t length, int free_sectors);

// The first `count` positions clear in `used`, in map order from track 4 sector 1, as sectors.
// None when fewer are clear.
std::optional<SectorList> allocate_sectors(std::span<const std::uint8_t, kSectorMapSize> used,
                                           std::size_t count);

// Writes `data` as a new file in `slot`: the entry, the header in the first sector, the data
// chained over `sectors` and the file's map. `sectors` are data sectors, exactly as many as
// file_sector_count gives for the length. Bytes of the entry
// and header that a stored file does not define keep their values, and so does the rest of the
// last sector behind the data.
void write_new_file(DiskImage& disk, int slot, const DosName& name,
                    std::span<const std::uint8_t> data, const SectorList& sectors);

// The same for a file of `length` bytes whose data its sectors hold already, placed as
// write_new_file places it (from byte 9 of the first sector, bytes 0 to 509 of each): the
// entry, the header, the links and the map are written around it.
void place_new_file(DiskImage& disk, int slot, const DosName& name, std::uint32_t length,
                    const SectorList& sectors);
