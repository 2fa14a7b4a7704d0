// Damaged images made from arbitrary bytes for the fuzzer, and the bytes that make a given one.
//
// The bytes are read as a header and then records, each as far as the input reaches (what is
// missing counts as 0):
//   header   kind byte, 10 bytes of disk name, host file length (2 bytes, little-endian),
//            host file seed, the 10-byte name L looks for, the 10-byte name S stores under
//   records  a tag byte; an even tag is a directory slot: its index (2 bytes, little-endian,
//            taken modulo the 1600 slots of 80 directory tracks) and its 256 bytes; a tag of 1
//            modulo 4 is a sector: its track, its sector (a pair that names no sector is passed
//            over) and its 512 bytes, links included; a tag of 3 modulo 4 is a run of sectors:
//            the first one's track and sector, a count (2 bytes, little-endian) and 510 bytes of
//            data, which each of the count sectors from the first on, in the order of the disk
//            (sectors 1 to 10 of a track, track 79 followed by 128), gets with a link to the
//            next, so that a long chain costs one record where it would cost a sector each.
// The header's kind byte and disk name are put in last, so they win over slot 0's record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fs/names.h"
#include "image/disk_image.h"

struct FuzzCase {
  DiskImage disk;                    // loaded; allocated once and reused
  std::vector<std::uint8_t> host_file;  // the host file that S stores
  DosName load_name{};               // the name L looks for in the damaged image
  DosName store_name{};              // the name S stores the host file under
};

// Fills `fuzz` from `input`; the image starts all zero. The host file is made only when asked
// for (up to 64 KiB a byte at a time is no small part of an input that does not use it).
void decode_fuzz_case(std::span<const std::uint8_t> input, FuzzCase& fuzz, bool host_file = true);

// The case of `input`, decoded into the one FuzzCase of the process, whose image is allocated
// on the first call and reused; with host_file, the host file S stores too.
FuzzCase& decoded_case(std::span<const std::uint8_t> input, bool host_file = false);

// The input that decodes into `disk`'s directory (every slot of it that is not all zero) and
// the sectors its entries point at along their chains, with a host file of `host_length`
// bytes made from `host_seed` and the two names.
std::vector<std::uint8_t> encode_fuzz_case(DiskImage& disk, std::uint16_t host_length,
                                           std::uint8_t host_seed, const DosName& load_name,
                                           const DosName& store_name);

// The host file contents for a length and a seed.
std::vector<std::uint8_t> host_file_bytes(std::uint16_t length, std::uint8_t seed);
