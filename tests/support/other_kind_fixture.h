// Disk files of other kinds, built in code as their formats lay them out: an EDSK of another
// track shape, as a CPC emulator images a disk of 9 sectors a track, and directories that
// other systems leave where these systems keep theirs.
#pragma once

#include <cstdint>

#include "tests/support/test_support.h"

// The shape of every track of an EDSK of another kind.
struct OtherTrackShape {
  int sectors = 9;            // listed on every track
  int first_id = 1;           // the ids run from this one up
  std::uint8_t size_code = 2;  // N: each sector is 128 << N bytes
  bool formatted = true;      // false: every track unformatted (no block)
};

// An EDSK file of 80 cylinders and 2 sides whose every track has `shape`, each sector's data
// given by fill(cylinder, side, id, offset) (the filler 0xE5 a formatter writes, by default),
// with the disk and track headers a CPC emulator writes (rate 1, gap 0x4E, filler 0xE5).
using SectorFill = std::uint8_t (*)(int cylinder, int side, int id, std::size_t offset);
Bytes edsk_of_shape(const OtherTrackShape& shape, SectorFill fill = nullptr);

// An 819200-byte plain image whose first sectors are those of a disk another system formatted
// in the same geometry: every byte 0xE5, as a CP/M formatter leaves a directory; or, with
// `boot_sector`, a PC disk's boot sector (a jump, an OEM name, the BIOS parameter block and
// the 55 AA mark) and its first FAT sector, zeros elsewhere.
Bytes other_system_plain_image(bool boot_sector);
