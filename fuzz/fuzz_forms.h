// The input of fuzz_forms. Its first byte's top bit, when clear, asks for a change to be written
// back and read again too; bit 6 says how the rest is read:
//   clear   the rest is the file, as it is: its low 6 bits (modulo the names below) choose the
//           name it is read under (the name decides the order of 819200 bytes);
//   set     the rest describes a file that the target builds: a byte of form, then records.
//           The form byte's low 4 bits choose the layout (modulo 9: plain, side-major, SAD,
//           EDSK, DSK, HFE, HFE v3, Teledisk, ImageDisk) and its top 4 bits the container
//           (kDescribedGzip, kDescribedGzipInZip, kDescribedZip up to kDescribedNoContainer - 1
//           a zip of one stored member, the rest none). Each record is a tag byte: tag % 4 of 0 or 2 is a sector, its number in the
//           plain order (2 bytes, little-endian, modulo 1600) and its 512 bytes; 1 and 3 are a
//           patch, its offset (3 bytes, little-endian, modulo the bytes' size), its length byte
//           and its bytes, put into the layout's bytes (1) or the finished file's (3) once the
//           sectors are in. What the input leaves out counts as 0. The gzip a described file
//           is made with holds stored blocks, so that building it costs no compression; the
//           file is read under the name of its form (disk.dsk, disk.img, disk.sad, disk.edsk,
//           disk.hfe, disk.td0, disk.imd, with .gz, or disk.zip holding one of them). An HFE
//           file holds the cylinders up to the last whose sectors are not all zero (at least
//           one), and records no cells for a cylinder before it whose sectors all are, as a
//           disk read only where it was written is kept: those tracks are missing.
// A described file stays a few kilobytes where the file itself is 819,200 bytes or more: the
// fuzzer's mutations of it cost little, and its layouts' headers and records can still be
// anything through the patches. The raw path keeps every byte of the containers (headers,
// records, compressed streams) in the fuzzer's hands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kFuzzFormNames[] = {"disk.dsk", "disk.img", "disk.img.gz",
                                                 "disk.zip", "disk.sad", "disk.edsk",
                                                 "disk.hfe", "disk.td0", "disk.imd"};
inline constexpr std::size_t kFuzzFormNameCount = std::size(kFuzzFormNames);

inline constexpr std::uint8_t kFuzzNoChange = 0x80;
inline constexpr std::uint8_t kFuzzDescribed = 0x40;

// The containers of a described file, by the form byte's top 4 bits. A gzip is written back
// deflated at the best level and read again, which costs ten times what the rest of a run does,
// so the values that choose it are few; a zip keeps its member stored when it is written back.
inline constexpr std::uint8_t kDescribedGzip = 0;
inline constexpr std::uint8_t kDescribedGzipInZip = 1;
inline constexpr std::uint8_t kDescribedZip = 2;  // up to kDescribedNoContainer - 1
inline constexpr std::uint8_t kDescribedNoContainer = 6;
inline constexpr int kDescribedLayouts = 9;
inline constexpr int kDescribedContainerShift = 4;

// The tags of a described file's records.
inline constexpr std::uint8_t kDescribedSector = 0;
inline constexpr std::uint8_t kDescribedLayoutPatch = 1;
inline constexpr std::uint8_t kDescribedFilePatch = 3;
