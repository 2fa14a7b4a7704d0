// Finding a file by name and reading its data bytes along its sector chain.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <vector>

#include "fs/chain.h"
#include "fs/directory.h"
#include "fs/names.h"

// The first slot whose name matches `name` with the letters a to z taken as A to Z (no other
// byte is folded). Every slot of the directory tracks is compared, without looking at the
// status byte or stopping at the end mark: erased entries and both slots of track 4 sector 1
// can match. None when no slot matches.
std::optional<int> find_slot_by_name(const DiskImage& disk, const DosName& name);

// The data bytes of the file that `entry` describes: the length the entry gives, taken from
// the first sector after its header and then along the chain of links, no further than the
// length needs. None when the chain has a fault (chain_fault): a loop, a link that names no
// sector, a run into the directory or an end before the length. Bounded by the disk's sectors.
std::optional<std::vector<std::uint8_t>> read_file_data(const DiskImage& disk,
                                                        EntryView entry);

// The chain read_file_data reads the file along, walked and judged: none when it has a fault.
std::optional<ChainWalk> file_data_chain(const DiskImage& disk, EntryView entry);

// The bytes read_file_data gives, handed to `piece` in order as the sectors of `chain` (which
// file_data_chain gave for the entry) hold them, a sector's data at a time, so that no copy of
// the whole file is made. False as soon as `piece` returns false.
bool each_file_data_piece(const DiskImage& disk, EntryView entry, const ChainWalk& chain,
                          const std::function<bool(std::span<const std::uint8_t>)>& piece);

// The data that the one-shot commands copy out, with the chain's fault (chain_fault): the
// whole data of a sound file, and of a damaged one the bytes before the break, cut there. A file
// of whole sectors (types 8 and 12) has no chain and no fault.
ChainData read_file_chain(const DiskImage& disk, EntryView entry);

// The data bytes that the one-shot commands copy out: for the native types exactly what
// read_file_data gives (the bytes the menu's L gives), and for the other computer's types 1 to 13
// what their own layout gives (read_foreign_file_data). None for a damaged chain.
std::optional<std::vector<std::uint8_t>> read_file_contents(const DiskImage& disk,
                                                            EntryView entry);
