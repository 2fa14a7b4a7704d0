// Files of the track forms (HFE, Teledisk, ImageDisk) built for tests byte by byte as each
// format lays one out, with chosen sectors missing or damaged as a disk read badly leaves them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/disk_image.h"
#include "tests/support/test_support.h"

// The image the formats' samples were made from, each sector tagged so that a misplaced one
// shows: for L = (cylinder * 2 + side) * 10 + id - 1, by L mod 5, a 16-byte tag "Ccc Hh Sss
// Llll" then bytes (L + i) & 0xFF for i from 16; all 00; all E5; (cylinder, id) repeated; the
// tag then 496 x 6D.
Bytes tagged_image();

// What a fixture does to a sector as it writes it. Not every form can say every one: each
// builder says which it takes.
enum class SectorTweak {
  kBadCrc,        // read with a CRC error (HFE: its data CRC is wrong)
  kWrongCheck,    // the file's own check of its data is wrong (Teledisk's check byte)
  kBadIdCrc,      // HFE: its ID field's CRC is wrong
  kNoId,          // no ID field: HFE, the sync before it left out; the others leave it out
  kNoData,        // its ID without data
  kNotAllocated,  // Teledisk: skipped as free space, no data
  kDeleted,       // a deleted-data mark
  kDeletedBadCrc, // ImageDisk: both
  kDuplicate,     // Teledisk: a second copy after it, flagged as one
  kMadeUpId,      // Teledisk: an extra sector of id 100 flagged as data without an ID
  kWeak,          // HFE v3: a weak byte in the middle of its data
};
struct TweakedSector {
  TrackNumber track = 0;
  SectorNumber sector = 1;
  SectorTweak tweak = SectorTweak::kBadCrc;
};

// An HFE file of the image. v1 as new_hfe lays each track out (gap 3 of 34); v3 as a flux tool
// writes one: an index and a bit-rate opcode, gap 3 of 30 and gap 4b to 12500 bytes, and in
// gap 1 of every track a no-operation, a skip of 4 cells and a weak byte, so that the cells
// after them lie off the byte boundaries. Takes kBadCrc, kWrongCheck, kBadIdCrc, kNoId,
// kNoData, kDeleted and (v3) kWeak.
Bytes hfe_file(const Bytes& image, bool v3, const std::vector<TweakedSector>& tweaks = {});

// A Teledisk file as one is written from a disk of this format: header 54 44 00 C6 15 00 03 00
// 00 02, sectors in id order, each packed by method 1 when it is one two-byte pattern, by
// method 2 when it is 16 bytes and then one, by method 0 otherwise, and the end FF FF FF 34.
// advanced: all after the header packed (signature td); comment: a comment block (dated
// 2027-01-04 16:52:34) when not empty. Takes every tweak but kBadIdCrc, kDeletedBadCrc, kWeak.
Bytes td0_file(const Bytes& image, bool advanced = false, const std::string& comment = "",
               const std::vector<TweakedSector>& tweaks = {});

// Two small known Teledisk files, byte for byte: tiny.td0 (193 bytes: three 128-byte sectors on
// cylinder 0 side 0 of a one-sided disk, packed by methods 0, 1 and 2) and tiny_adv.td0 (200
// bytes), the same body with advanced compression.
Bytes tiny_td0();
Bytes tiny_advanced_td0();

// An ImageDisk file as one is written from a disk of this format: its header line, 0x1A, and
// for each track mode 5, ids 1 to 10 in order, each record type 2 for a sector of one byte
// repeated and type 1 otherwise. type_of may choose another record type (0 to 8) for a sector
// (-1 for the usual); a compressed type keeps the sector's first byte, repeated. maps: track 0
// side 0's record carries a cylinder and a head map. Takes kNoId (the sector left out).
Bytes imd_file(const Bytes& image, const std::function<int(TrackNumber, SectorNumber)>& type_of = {},
               bool maps = false, const std::vector<TweakedSector>& tweaks = {});

// The image as imd_file's file of it reads: a sector of record type 0 zero, one of a compressed
// type its first byte repeated.
Bytes imd_expected(const Bytes& image, const std::function<int(TrackNumber, SectorNumber)>& type_of);
