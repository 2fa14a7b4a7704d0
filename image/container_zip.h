// zip archives: the records this program reads and writes itself over zlib (local headers,
// the central directory, the end records and their zip64 forms), for stored and deflated
// members only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/form_bytes.h"

bool starts_zip(std::span<const std::uint8_t> first_bytes);

struct ZipEntry {
  std::string name;  // as the central directory stores it
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t local_offset = 0;
  std::size_t record = 0;       // where its record starts in ZipDirectory::central
  std::size_t record_size = 0;
};

// A zip may follow other bytes, as a self-extracting archive's program comes before its zip:
// its offsets then count from the file's start (the usual way, a prefix "adjusted for"), or
// from the zip's own start, short of the true positions by the prefix's size (`displacement`).
// Offsets here are always the true ones, from the file's start.
struct ZipDirectory {
  std::vector<ZipEntry> entries;       // in central directory order
  std::vector<std::uint8_t> central;   // the central directory's bytes
  std::uint64_t central_start = 0;     // its offset in the file
  std::vector<std::uint8_t> comment;   // the archive's comment
  std::uint64_t displacement = 0;      // what the stored offsets are short of the true ones
  std::vector<std::uint8_t> trailing;  // the bytes after the end record and its comment
};

// Reads the end records and the central directory, as unzip finds them: the end record by a
// search back from the file's end, the central directory where a gap between its stored end
// and the end record puts it, when a central record starts there (a prefix the offsets do not
// count), or else at its stored offset. A Failure when they are missing, cut short, point
// outside the file, or span several disks.
Status read_zip_directory(FormBytes& source, ZipDirectory& zip);

// Whether a name ends with `ending` (lower case), with A to Z folded.
bool name_ends_with(std::string_view name, std::string_view ending);

// Whether a member's name makes it a disk image: it ends .dsk, .mgt, .img, .sad, .edsk, .hfe,
// .td0 or .imd, with or without .gz after, in any case, and is no resource-fork copy (under
// __MACOSX/, or a base name starting ._).
bool is_image_member_name(std::string_view name);

// The entries of the image members, in central directory order.
std::vector<std::size_t> image_members(const ZipDirectory& zip);

// A Failure when the image members (entries of zip) would inflate, by the sizes the directory
// gives them, to more than a zip of disk images ever holds: up to 1 MiB each, and no more than
// 1 GiB beyond that in all. Nothing needs to be inflated to know it.
Status bounded_inflation(const ZipDirectory& zip, const std::vector<std::size_t>& members);

// The data of a member, decoded as far as it is read (whole() checks its CRC-32 and length);
// a Failure for an encrypted member, a method other than stored and deflate, a local header
// that is missing or disagrees with the central directory, or data outside the file.
Result<std::unique_ptr<FormBytes>> open_zip_member(FormBytes& source, const ZipEntry& entry);

// The zip file again with member `index` holding data (compressed as it was: stored or
// deflated), and every other member's local record copied byte for byte, as are the bytes
// before the first member (a self-extractor's program) and those after the end record; the
// offsets count as the old ones did (zip.displacement).
std::vector<std::uint8_t> replace_zip_member(std::span<const std::uint8_t> file,
                                             const ZipDirectory& zip, std::size_t index,
                                             std::span<const std::uint8_t> data);

// A zip of one deflated member.
std::vector<std::uint8_t> new_zip(const std::string& name, std::span<const std::uint8_t> data);

// A zip of several members, each deflated or stored, in order.
struct NewZipMember {
  std::string name;
  std::vector<std::uint8_t> data;
  bool deflate = true;
};
std::vector<std::uint8_t> new_zip(const std::vector<NewZipMember>& members);
