// Hard-disk images of BDOS records: recognising one, its record list, and reading and changing
// its records by ranges.
#include "image/hard_disk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/image_forms.h"

namespace {

// The record list: 16-byte names, 32 to a sector, from sector 1 on.
constexpr std::uint32_t kNamesPerListSector = kHardSectorSize / kRecordNameSize;
// 32 names of 1600-sector records: one list sector serves 51200 sectors of the drive.
constexpr std::uint64_t kSectorsPerListSector = std::uint64_t{kNamesPerListSector} * kRecordSectors;
// Sector 0 is the boot sector, so the list starts behind it.
constexpr std::uint64_t kFirstListSector = 1;
// A formatted record: "BDOS" in its first directory entry.
constexpr std::size_t kSignatureOffset = 232;
constexpr char kSignature[4] = {'B', 'D', 'O', 'S'};
// The same four letters with the bytes of each 16-bit word exchanged. They stay at the same offset
// because 232 is even.
constexpr char kSwappedSignature[4] = {'D', 'B', 'S', 'O'};
// A record's own label: 10 bytes of the first entry, then 6 more further on.
constexpr std::size_t kLabelOffset = 210;
constexpr std::size_t kLabelFirstSize = 10;
constexpr std::size_t kLabelMoreOffset = 250;
// The boot sector of a bootable disk, compared with bits 7 and 5 cleared.
constexpr std::uint8_t kBootMask = 0x5F;
constexpr char kBootMark[4] = {'B', 'O', 'O', 'T'};
constexpr char kSwappedBootMark[4] = {'O', 'B', 'T', 'O'};
constexpr std::size_t kBootMarkOffset = 0x100;
// The identify block's words (16-bit, little-endian, from kHdfIdentify).
constexpr std::size_t kWordConfiguration = 0;
constexpr std::size_t kWordCylinders = 1;
constexpr std::size_t kWordHeads = 3;
constexpr std::size_t kWordSectors = 6;
constexpr std::size_t kWordSerial = 10;    // 10 words of ASCII
constexpr std::size_t kWordFirmware = 23;  // 4 words
constexpr std::size_t kWordModel = 27;     // 20 words
constexpr std::size_t kWordMultiple = 47;
constexpr std::size_t kWordCapabilities = 49;
constexpr std::size_t kWordValidFields = 53;
constexpr std::size_t kWordCurrentCylinders = 54;
constexpr std::size_t kWordCurrentCapacity = 57;  // 2 words
constexpr std::size_t kWordLba28Count = 60;       // 2 words
constexpr std::size_t kWordLba48Count = 100;      // 4 words
constexpr std::uint16_t kCompactFlashConfiguration = 0x848A;
constexpr std::uint16_t kLbaCapability = 1u << 9;
constexpr std::uint64_t kMostNewSectors = 0x0FFFFFFF;  // what an LBA28 count holds
constexpr std::uint64_t kLeastNewSectors = 64;  // a drive of 1 x 2 x 32: one partial record
// A cap on the cylinders of a derived geometry; on a very large drive the geometry then covers
// fewer sectors than there are.
constexpr std::uint32_t kMostCylinders = 16383;
// Above this many cylinders derived_geometry tries more heads, then more sectors per track.
constexpr std::uint32_t kMostTrackCylinders = 1023;
constexpr std::size_t kListChunkSectors = 64;  // list sectors read at once

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put_le16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// The caller must have four bytes to read. The mask is applied to the bytes and not to the text,
// so the text itself must be free of the masked bits: under 0x5F both `b` (0x62) and `B` (0x42)
// match `B`.
bool matches(const std::uint8_t* bytes, const char (&text)[4], std::uint8_t mask = 0xFF) {
  for (std::size_t i = 0; i < 4; ++i)
    if ((bytes[i] & mask) != static_cast<std::uint8_t>(text[i])) return false;
  return true;
}

Failure hard_disk_failure(HardDiskReason reason, std::string message) {
  return fail(reason, std::move(message));
}

// Gives a failed file read the reason kCannotRead and keeps the reader's own message.
Failure read_failure(const Failure& read) {
  return hard_disk_failure(HardDiskReason::kCannotRead, read.message);
}

// The major number is in the high four bits and the minor in the low four: 0x11 reads as 1.1.
std::string revision_text(std::uint8_t revision) {
  return std::to_string(revision >> 4) + "." + std::to_string(revision & 15);
}

// The sector of the data area, or none when the file does not hold it whole.
Result<std::optional<std::array<std::uint8_t, kHardSectorSize>>> data_sector(
    FileReader& file, std::uint64_t data_offset, std::uint64_t data_sectors, std::uint64_t sector) {
  // A sector outside the data is an empty answer and not a failure, so that recognising a short
  // image can go on to its next test.
  if (sector >= data_sectors) return std::optional<std::array<std::uint8_t, kHardSectorSize>>{};
  std::array<std::uint8_t, kHardSectorSize> bytes;
  if (Status read = file.read(data_offset + sector * kHardSectorSize, bytes); !read)
    return read_failure(read.failure());
  return std::optional(bytes);
}

// Whether the sector holds the BDOS signature, and how: plain, swapped, or not at all.
enum class Signature { kNone, kPlain, kSwapped };

// Works on bytes as they are stored. Once a swapped sector has been through swap_byte_pairs its
// signature reads as kPlain, which entry_of relies on.
Signature signature_in(const std::array<std::uint8_t, kHardSectorSize>& sector) {
  if (matches(sector.data() + kSignatureOffset, kSignature)) return Signature::kPlain;
  if (matches(sector.data() + kSignatureOffset, kSwappedSignature)) return Signature::kSwapped;
  return Signature::kNone;
}

// What is known of a file before any record is looked for. The defaults suit a raw image, whose
// data starts at byte 0.
struct Container {
  HardDiskContainer kind = HardDiskContainer::kRaw;
  std::uint8_t revision = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t data_sectors = 0;
  HardDiskGeometry geometry;
};

// What the HDF header says, checked against the file's length.
Result<Container> read_hdf_header(FileReader& file, std::span<const std::uint8_t> head) {
  Container found;
  found.kind = HardDiskContainer::kHdf;
  if (head.size() < kHdfIdentify)
    return hard_disk_failure(HardDiskReason::kBadHeader, "the HDF header is cut short");
  found.revision = head[kHdfRevision];
  if (found.revision != kHdfRevision10 && found.revision != kHdfRevision11)
    return hard_disk_failure(HardDiskReason::kUnsupported,
                             "an HDF image of revision " + revision_text(found.revision) +
                                 ", where only 1.0 and 1.1 are read");
  // Bit 0 chooses the wording about halved sectors; any other bit that is set refuses the image as
  // well.
  if (std::uint8_t flags = head[kHdfFlags]; flags != 0)
    return hard_disk_failure(
        HardDiskReason::kUnsupported,
        std::string("an HDF image of ") +
            ((flags & 1) != 0 ? "halved sectors (256 bytes of each 512 stored)"
                              : "a device that is not a plain drive") +
            ", which is not read");
  found.data_offset = le16(&head[kHdfDataOffset]);
  // Besides refusing a bad header, this keeps the two subtractions of offsets below from wrapping.
  if (found.data_offset < kHdfIdentify || found.data_offset > file.size())
    return hard_disk_failure(HardDiskReason::kBadHeader,
                             "the HDF header puts the data at byte " +
                                 std::to_string(found.data_offset) + ", outside the header or file");
  // The division drops a last sector that the file holds only in part.
  found.data_sectors = (file.size() - found.data_offset) / kHardSectorSize;
  // The identify block ends where the data begins, so an early data offset shortens it. It is then
  // limited to what was read, as `head` may be shorter still.
  std::size_t identify = std::min<std::size_t>(found.data_offset - kHdfIdentify, kMostIdentifySize);
  identify = std::min(identify, head.size() - kHdfIdentify);
  const std::uint8_t* words = head.data() + kHdfIdentify;
  // A word outside the stored block reads as 0 and not as the sector data that follows. The
  // sectors word, number 6, needs a block of at least 14 bytes.
  auto word = [&](std::size_t n) -> std::uint32_t {
    return 2 * n + 2 <= identify ? le16(words + 2 * n) : 0;
  };
  HardDiskGeometry own{word(kWordCylinders), word(kWordHeads), word(kWordSectors)};
  // A header whose geometry comes to nothing falls back on one derived from the number of sectors
  // in the file.
  found.geometry = own.total() != 0 ? own : derived_geometry(found.data_sectors);
  return found;
}

// Adds the revision, which lay_out_records is not given.
HardDiskLayout layout_of(const Container& found, RecordSizing sizing, bool swapped) {
  HardDiskLayout layout = lay_out_records(found.kind, found.data_offset, found.data_sectors,
                                          found.geometry, sizing, swapped);
  layout.hdf_revision = found.revision;
  return layout;
}

// BDOS's signature in record 1 where the layout puts it: the layout, swapped or not, or none.
Result<std::optional<HardDiskLayout>> signed_layout(FileReader& file, const Container& found,
                                                    RecordSizing sizing) {
  // The sizing decides how long the record list is and so where record 1 starts: a signature found
  // there settles both the sizing and the byte order. The layout can be built unswapped first,
  // since swapping changes how bytes are read and none of the positions.
  HardDiskLayout layout = layout_of(found, sizing, false);
  auto sector = data_sector(file, found.data_offset, found.data_sectors, layout.first_record_sector());
  // There are three outcomes to keep apart: a failed read, a sector the image does not have, and a
  // sector to look into.
  if (!sector) return std::move(sector).failure();
  if (!*sector) return std::optional<HardDiskLayout>{};
  switch (signature_in(**sector)) {
    case Signature::kPlain:
      return std::optional(layout);
    case Signature::kSwapped:
      layout.swapped = true;
      return std::optional(layout);
    case Signature::kNone:
      break;
  }
  return std::optional<HardDiskLayout>{};
}

// A first byte of 0 means the record has no name, whatever follows it. Bit 7 of each character is
// ignored, so 0xC7 reads as `G`, and the padding of spaces or zeros is cut from the end only.
std::string name_of_entry(const std::uint8_t* entry) {
  if (entry[0] == 0) return {};
  std::string name;
  for (std::size_t i = 0; i < kRecordNameSize; ++i) name.push_back(static_cast<char>(entry[i] & 0x7F));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

// Joins the two pieces of the label: character 9 is at 219 and character 10 at 250. A zero byte
// ends it, so a label area of zeros gives an empty label. The sector must already be in plain byte
// order.
std::string label_of(const std::array<std::uint8_t, kHardSectorSize>& sector) {
  std::string label;
  for (std::size_t i = 0; i < kRecordNameSize; ++i) {
    std::uint8_t byte = i < kLabelFirstSize ? sector[kLabelOffset + i]
                                            : sector[kLabelMoreOffset + i - kLabelFirstSize];
    if (byte == 0) break;
    label.push_back(static_cast<char>(byte));
  }
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

std::string no_record_text(std::string_view which, const HardDiskLayout& layout) {
  std::string held = layout.records == 0 ? "no records"
                     : layout.records == 1
                         ? "one record, 1"
                         : "records 1 to " + std::to_string(layout.records);
  return "no record " + std::string(which) + ": the image has " + held;
}

// The list's names of records first to last (within 1 to layout.records), a chunk of list
// sectors at a time.
Status each_name(FileReader& file, const HardDiskLayout& layout, std::uint32_t first,
                 std::uint32_t last,
                 const std::function<bool(std::uint32_t, const std::string&)>& visit) {
  // A range that reaches past the last record is shortened without complaint, and an image without
  // records visits nothing and succeeds.
  last = std::min(last, layout.records);
  std::vector<std::uint8_t> chunk;
  // Records count from 1, so a `first` of 0 is raised: record - 1 would wrap otherwise.
  for (std::uint32_t record = std::max(first, 1u); record <= last;) {
    std::uint64_t list_sector = kFirstListSector + (record - 1) / kNamesPerListSector;
    std::uint64_t last_sector = kFirstListSector + (last - 1) / kNamesPerListSector;
    // Up to 64 list sectors, or 2048 names, are read together, and no sector beyond the one that
    // holds the last name wanted.
    std::uint64_t count = std::min<std::uint64_t>(last_sector - list_sector + 1, kListChunkSectors);
    chunk.resize(static_cast<std::size_t>(count * kHardSectorSize));
    if (Status read = file.read(layout.sector_offset(list_sector), chunk); !read)
      return read_failure(read.failure());
    // Swapped before any name is taken out, so name_of_entry sees plain order.
    if (layout.swapped) swap_byte_pairs(chunk);
    // The number of the last record whose name is in this chunk: 64 sectors from list sector 1 on
    // end with record 2048.
    std::uint64_t end = (list_sector + count - kFirstListSector) * kNamesPerListSector;
    for (; record <= last && record <= end; ++record) {
      // The name's place within the chunk, not within the list. For record 40 in a chunk that
      // starts at list sector 2, it is (39 - 32) * 16 = 112.
      std::size_t at = static_cast<std::size_t>(((record - 1) - (list_sector - kFirstListSector) *
                                                 kNamesPerListSector) * kRecordNameSize);
      // A visitor that returns false ends the walk early, and that counts as success.
      if (!visit(record, name_of_entry(chunk.data() + at))) return {};
    }
  }
  return {};
}

// Combines two sources: the name comes from the record list through the caller, while the label
// and the formatted state come from the record's own first sector. Nothing here makes the two
// agree.
Result<RecordEntry> entry_of(FileReader& file, const HardDiskLayout& layout, std::uint32_t record,
                             std::string name) {
  RecordEntry entry;
  entry.number = record;
  entry.name = std::move(name);
  entry.sectors = layout.record_sectors(record);
  std::array<std::uint8_t, kHardSectorSize> first;
  if (Status read = file.read(layout.record_offset(record), first); !read)
    return read_failure(read.failure());
  if (layout.swapped) swap_byte_pairs(first);
  // The sector is in plain order by now, so a swapped signature here would mean the record
  // disagrees with the disk's byte order, and it counts as unformatted.
  entry.formatted = signature_in(first) == Signature::kPlain;
  // Without a signature the label's bytes could be anything, so the label stays empty.
  if (entry.formatted) entry.label = label_of(first);
  return entry;
}

// Whether the text can be stored as a record's name or label.
Status check_name(std::string_view name) {
  // An empty text passes all three tests: name_change uses it to clear an entry, and
  // formatted_record to leave the label out.
  if (name.size() > kRecordNameSize)
    return hard_disk_failure(HardDiskReason::kBadName,
                             "'" + std::string(name) + "' is longer than 16 characters");
  // Bytes above 126 are refused whether char is signed or not, since as signed values they fall
  // below 32.
  for (char c : name)
    if (c < 32 || c > 126)
      return hard_disk_failure(HardDiskReason::kBadName,
                               "a record's name is printable ASCII, without control characters");
  if (!name.empty() && name.front() == ' ')
    return hard_disk_failure(HardDiskReason::kBadName, "a record's name does not begin with a space");
  return {};
}

// Changes only the letters A to Z, so comparisons do not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

void put_ascii_words(std::uint8_t* words, std::size_t first_word, std::size_t count,
                     std::string_view text) {
  // Text shorter than the field is padded with spaces, and longer text is cut at count * 2
  // characters. With `AB` the first word holds `B` at the lower address and `A` at the higher.
  for (std::size_t i = 0; i < count * 2; ++i) {
    char c = i < text.size() ? text[i] : ' ';
    // The first character of each pair in the word's high byte.
    words[2 * first_word + (i ^ 1)] = static_cast<std::uint8_t>(c);
  }
}

std::vector<std::uint8_t> hdf_header(std::uint8_t revision, const HardDiskGeometry& geometry,
                                     std::uint64_t sectors) {
  std::size_t data_offset = revision == kHdfRevision10 ? kHdf10DataOffset : kHdf11DataOffset;
  // Built at full length for both revisions, so that every word below has room to be written; the
  // resize at the end brings it to the length the revision has.
  std::vector<std::uint8_t> header(kHdfIdentify + kMostIdentifySize, 0);
  std::memcpy(header.data(), kHdfSignature, sizeof kHdfSignature);
  header[kHdfRevision] = revision;
  put_le16(&header[kHdfDataOffset], static_cast<std::uint16_t>(data_offset));
  std::uint8_t* words = header.data() + kHdfIdentify;
  auto word = [&](std::size_t n, std::uint16_t value) { put_le16(words + 2 * n, value); };
  // Stores the low 32 bits of the value, low word first: 65537 becomes the words 1 and 1.
  auto pair = [&](std::size_t n, std::uint64_t value) {
    word(n, static_cast<std::uint16_t>(value));
    word(n + 1, static_cast<std::uint16_t>(value >> 16));
  };
  word(kWordConfiguration, kCompactFlashConfiguration);
  word(kWordCylinders, static_cast<std::uint16_t>(geometry.cylinders));
  word(kWordHeads, static_cast<std::uint16_t>(geometry.heads));
  word(kWordSectors, static_cast<std::uint16_t>(geometry.sectors));
  put_ascii_words(words, kWordSerial, 10, "");
  put_ascii_words(words, kWordFirmware, 4, "");
  put_ascii_words(words, kWordModel, 20, "dskutil");
  word(kWordMultiple, 1);
  word(kWordCapabilities, kLbaCapability);
  // Bit 0 declares the words of the current geometry, 54 to 58, to be valid.
  word(kWordValidFields, 1);
  word(kWordCurrentCylinders, static_cast<std::uint16_t>(geometry.cylinders));
  word(kWordCurrentCylinders + 1, static_cast<std::uint16_t>(geometry.heads));
  word(kWordCurrentCylinders + 2, static_cast<std::uint16_t>(geometry.sectors));
  // The capacity by geometry can be smaller than the two counts below, because sectors that do not
  // fill a cylinder are left out of it.
  pair(kWordCurrentCapacity, geometry.total());
  pair(kWordLba28Count, sectors);
  pair(kWordLba48Count, sectors);
  // The 48-bit count takes four words: the line above wrote the low 32 bits, and this writes the
  // rest.
  pair(kWordLba48Count + 2, sectors >> 32);
  header.resize(data_offset);  // version 1.0 keeps only the first 106 bytes of the block
  return header;
}

}  // namespace

// Doing it twice restores the bytes, so the same call serves reading and writing. The last byte of
// an odd length stays where it is, and a range must start at an even offset of the disk for the
// pairs to be the right ones.
void swap_byte_pairs(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Expects the record's first bytes in plain order: a swapped signature does not count. At least
// 236 bytes are needed.
bool record_signed(std::span<const std::uint8_t> record) {
  return record.size() >= kSignatureOffset + sizeof kSignature &&
         matches(record.data() + kSignatureOffset, kSignature);
}

bool has_hdf_signature(std::span<const std::uint8_t> first) {
  return first.size() >= sizeof kHdfSignature &&
         std::memcmp(first.data(), kHdfSignature, sizeof kHdfSignature) == 0;
}

// Works out cylinders, heads and sectors per track from a count of sectors alone. It serves raw
// images, HDF files without a usable geometry, and new drives, so a change here moves where
// records are expected in all three.
HardDiskGeometry derived_geometry(std::uint64_t sectors) {
  HardDiskGeometry geometry;
  // 1008 is 16 heads * 63 sectors: a multiple of it divides into such cylinders without remainder.
  if (sectors % 1008 == 0) {
    geometry.heads = 16;
    geometry.sectors = 63;
  } else {
    geometry.sectors = 32;
    // A start by size: 40000 sectors give 4 heads of 32 sectors and so 312 cylinders.
    geometry.heads = sectors >= 65536 ? 8 : sectors >= 32768 ? 4 : 2;
  }
  // Doubles the heads until the cylinders fit in 1023. For 300000 sectors, 8 heads give 1171
  // cylinders and 16 give 585, which ends it. For 1000000, even 16 heads give 1953, so the track
  // goes to 63 sectors and the cylinders come to 992.
  while (sectors / geometry.heads / geometry.sectors > kMostTrackCylinders) {
    if (geometry.heads < 16) {
      geometry.heads *= 2;
    } else {
      // Nothing is left to enlarge after this, so the loop has to be left even if the cylinders
      // are still too many.
      geometry.sectors = 63;
      break;
    }
  }
  // The division drops what does not fill a cylinder: at 585 cylinders of 512 sectors, 480 of the
  // 300000 sectors lie outside the geometry.
  geometry.cylinders = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(sectors / (geometry.heads * geometry.sectors), kMostCylinders));
  return geometry;
}

// Computes where the records lie from numbers alone, without reading the file. The records are
// first counted from the sized sectors, which may be more than the file has, and the count is then
// reduced to what the file holds. An image with no room for a record comes back early with its
// sizes filled in and its record fields untouched.
HardDiskLayout lay_out_records(HardDiskContainer container, std::uint64_t data_offset,
                               std::uint64_t data_sectors, HardDiskGeometry geometry,
                               RecordSizing sizing, bool swapped) {
  HardDiskLayout layout;
  layout.container = container;
  layout.data_offset = data_offset;
  layout.data_sectors = data_sectors;
  layout.geometry = geometry;
  layout.sizing = sizing;
  layout.swapped = swapped;
  // The two sizings differ where the geometry does not cover exactly the sectors there are, and
  // near a multiple of 51200 that can change the length of the list.
  std::uint64_t sized = sizing == RecordSizing::kGeometry ? geometry.total() : data_sectors;
  layout.sized_sectors = std::min(sized, kMostSizedSectors);
  // The + 1 gives even the smallest drive a list sector; 51200 sized sectors give 2.
  layout.list_sectors = static_cast<std::uint32_t>(layout.sized_sectors / kSectorsPerListSector + 1);
  // Asked only after list_sectors is set, because the records start behind the list.
  std::uint64_t first = layout.first_record_sector();
  // Keeps the unsigned subtractions that follow from wrapping.
  if (layout.sized_sectors < first) return layout;
  // If the first record starts at sector 2, then 3300 sized sectors hold 2 full records and 98
  // sectors more. Those count as a third, partial record only if there are at least
  // kLeastPartialRecordSectors of them.
  std::uint64_t full = (layout.sized_sectors - first) / kRecordSectors;
  std::uint64_t extra = (layout.sized_sectors - first) % kRecordSectors;
  std::uint64_t counted = full + (extra >= kLeastPartialRecordSectors ? 1 : 0);
  if (counted == 0) return layout;
  std::uint64_t last_size = extra >= kLeastPartialRecordSectors ? extra : kRecordSectors;
  // Only the records whose first sectors the file holds; the last may be cut into.
  std::uint64_t in_file = data_sectors < first + kLeastPartialRecordSectors
                              ? 0
                              : (data_sectors - first - kLeastPartialRecordSectors) / kRecordSectors + 1;
  // The smaller count wins: the file may be shorter than the drive its geometry describes, or
  // longer.
  std::uint64_t records = std::min(counted, in_file);
  layout.cut_short = records < counted;
  if (records == 0) return layout;
  // If records at the end are missing from the file, the last one left is not the partial one, so
  // its full size is expected.
  std::uint64_t size = records == counted ? last_size : kRecordSectors;
  std::uint64_t start = first + (records - 1) * kRecordSectors;
  // Cannot wrap: in_file counted this record only because the file reaches some way past its
  // start.
  std::uint64_t present = std::min(size, data_sectors - start);
  layout.cut_short = layout.cut_short || present < size;
  layout.records = static_cast<std::uint32_t>(records);
  layout.last_record_sectors = static_cast<std::uint32_t>(present);
  return layout;
}

// Tries the evidence in a fixed order and stops at the first that holds: BDOS's signature in
// record 1 under the geometry's sizing, the same under the sector count's sizing, then a boot mark
// in sector 0. A failed read ends the search at once, so it is not mistaken for missing evidence.
Result<HardDiskLayout> recognise_hard_disk(FileReader& file) {
  if (file.size() == 0) return hard_disk_failure(HardDiskReason::kNotHardDisk, "not a hard-disk image");
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kHdfIdentify + kMostIdentifySize)));
  if (Status read = file.read(0, head); !read) return read_failure(read.failure());
  Container found;
  if (has_hdf_signature(head)) {
    // With the HDF signature present, a fault in the header is final: the file is not tried again
    // as a raw image.
    Result<Container> header = read_hdf_header(file, head);
    if (!header) return std::move(header).failure();
    found = *header;
  } else {
    // A floppy image in another form, or a container, may be as long as a small drive.
    if (file.size() <= kImageSize || file.size() % kHardSectorSize != 0 || has_form_signature(head))
      return hard_disk_failure(HardDiskReason::kNotHardDisk, "not a hard-disk image");
    found.data_sectors = file.size() / kHardSectorSize;
    found.geometry = derived_geometry(found.data_sectors);
  }
  auto by_geometry = signed_layout(file, found, RecordSizing::kGeometry);
  if (!by_geometry) return std::move(by_geometry).failure();
  if (*by_geometry) return **by_geometry;
  // With equally long lists both sizings put record 1 at the same sector, and a second look would
  // read the same bytes.
  if (layout_of(found, RecordSizing::kSectorCount, false).list_sectors !=
      layout_of(found, RecordSizing::kGeometry, false).list_sectors) {
    auto by_count = signed_layout(file, found, RecordSizing::kSectorCount);
    if (!by_count) return std::move(by_count).failure();
    if (*by_count) return **by_count;
  }
  // Without a signed record 1 a bootable drive is still accepted, under the geometry's sizing, and
  // marked boot_only so that callers can tell.
  auto boot = data_sector(file, found.data_offset, found.data_sectors, 0);
  if (!boot) return std::move(boot).failure();
  if (*boot) {
    bool swapped = matches((*boot)->data(), kSwappedBootMark, kBootMask);
    if (swapped || matches((*boot)->data() + kBootMarkOffset, kBootMark, kBootMask)) {
      HardDiskLayout layout = layout_of(found, RecordSizing::kGeometry, swapped);
      layout.boot_only = true;
      return layout;
    }
  }
  // An HDF file is a hard disk whatever it holds, so it gets a reason of its own; a raw file
  // without evidence is simply not recognised.
  if (found.kind == HardDiskContainer::kHdf)
    return hard_disk_failure(HardDiskReason::kNotBdos,
                             "an HDF image with no BDOS records (record 1 is not formatted and "
                             "the drive does not boot)");
  return hard_disk_failure(HardDiskReason::kNotHardDisk, "not a hard-disk image");
}

// Runs on each_name and reads the first sector of each record it visits, so a long range costs one
// read for every record besides the list.
Status each_record(FileReader& file, const HardDiskLayout& layout, std::uint32_t first,
                   std::uint32_t last, const std::function<bool(const RecordEntry&)>& visit) {
  // The callback can only say whether to go on, so a failure inside it is kept here while the walk
  // ends as if the visitor had stopped it.
  Status failed;
  Status named = each_name(file, layout, first, last, [&](std::uint32_t record, const std::string& name) {
    Result<RecordEntry> entry = entry_of(file, layout, record, name);
    if (!entry) {
      failed = std::move(entry).failure();
      return false;
    }
    return visit(*entry);
  });
  // A failure to read the list is returned first; otherwise the result is what the callback left,
  // which is success when no record failed.
  if (!named) return named;
  return failed;
}

Result<RecordEntry> record_entry(FileReader& file, const HardDiskLayout& layout,
                                 std::uint32_t record) {
  if (record < 1 || record > layout.records)
    return hard_disk_failure(HardDiskReason::kNoSuchRecord,
                             no_record_text(std::to_string(record), layout));
  // Filled whenever the read succeeds: the number was checked against the layout, so the walk
  // visits exactly this record. That is why it is dereferenced below without a test.
  std::optional<Result<RecordEntry>> found;
  Status read = each_record(file, layout, record, record, [&](const RecordEntry& entry) {
    found.emplace(entry);
    return false;
  });
  if (!read) return std::move(read).failure();
  return std::move(*found);
}

Status require_formatted(FileReader& file, const HardDiskLayout& layout, std::uint32_t record) {
  Result<RecordEntry> entry = record_entry(file, layout, record);
  if (!entry) return std::move(entry).failure();
  if (!entry->formatted)
    return hard_disk_failure(HardDiskReason::kUnformatted,
                             "record " + std::to_string(record) + " is not formatted");
  return {};
}

// A text of digits alone is always taken as a record's number, so a record named `12` is not found
// by that name. Any other text is compared with the whole list.
Result<std::uint32_t> find_record(FileReader& file, const HardDiskLayout& layout,
                                  std::string_view which) {
  bool digits = !which.empty() && std::ranges::all_of(which, [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    std::uint64_t number = 0;
    for (char c : which) {
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
      // Leaving the loop as soon as the number is too large keeps a long row of digits from
      // overflowing; the test below then refuses it. Leading zeros do no harm: 007 is record 7.
      if (number > layout.records) break;
    }
    if (number < 1 || number > layout.records)
      return hard_disk_failure(HardDiskReason::kNoSuchRecord, no_record_text(which, layout));
    return static_cast<std::uint32_t>(number);
  }
  std::vector<std::uint32_t> exact, loose;
  Status read = each_name(file, layout, 1, layout.records, [&](std::uint32_t record, const std::string& name) {
    // Records without a name are passed over, so an empty text matches none of them.
    if (name.empty()) return true;
    if (name == which) exact.push_back(record);
    else if (same_ignoring_case(name, which)) loose.push_back(record);
    return true;
  });
  if (!read) return std::move(read).failure();
  // Exact matches take precedence over those that differ in case. With records `Games` and
  // `GAMES`, asking for `GAMES` finds one, while `games` matches both loosely and is ambiguous.
  const std::vector<std::uint32_t>& found = exact.empty() ? loose : exact;
  if (found.size() == 1) return found[0];
  std::string shown = "'" + std::string(which) + "'";
  if (found.empty())
    return hard_disk_failure(HardDiskReason::kNoSuchRecord, "no record is named " + shown);
  std::string numbers;
  for (std::size_t i = 0; i < found.size() && i < 10; ++i)
    numbers += (i > 0 ? ", " : "") + std::to_string(found[i]);
  if (found.size() > 10) numbers += ", ...";
  return hard_disk_failure(HardDiskReason::kAmbiguous,
                           std::to_string(found.size()) + " records are named " + shown + " (" +
                               numbers + "); name one by its number");
}

// Presents every record as a full disk of 819200 bytes. What a partial record lacks reads as
// zeros, and the bytes come out in plain order whatever the disk's order is.
Status read_record(FileReader& file, const HardDiskLayout& layout, std::uint32_t record,
                   std::uint64_t offset, std::span<std::uint8_t> into) {
  if (record < 1 || record > layout.records)
    return hard_disk_failure(HardDiskReason::kNoSuchRecord,
                             no_record_text(std::to_string(record), layout));
  // Tested by subtraction, so that a large offset cannot overflow the sum.
  if (offset > kImageSize || kImageSize - offset < into.size())
    return hard_disk_failure(HardDiskReason::kCannotRead, "the data is cut short");
  std::uint64_t present = std::uint64_t{layout.record_sectors(record)} * kHardSectorSize;
  std::uint64_t end = offset + into.size();
  // Splits the range into a stored part and a missing one. In a record of 100 sectors, 51200
  // bytes, a read of 512 bytes at 51000 takes 200 from the file and clears the other 312.
  std::uint64_t stored_end = std::min(end, present);
  if (stored_end < end)
    std::memset(into.data() + (std::max(offset, stored_end) - offset), 0,
                static_cast<std::size_t>(end - std::max(offset, stored_end)));
  // The range lies wholly in the missing part, or is empty, so the file is not touched.
  if (offset >= stored_end) return {};
  std::span<std::uint8_t> stored = into.first(static_cast<std::size_t>(stored_end - offset));
  std::uint64_t base = layout.record_offset(record);
  // Swapping in place is right only if the range holds whole words.
  bool aligned = offset % 2 == 0 && stored.size() % 2 == 0;
  if (!layout.swapped || aligned) {
    if (Status read = file.read(base + offset, stored); !read) return read_failure(read.failure());
    if (layout.swapped) swap_byte_pairs(stored);
    return {};
  }
  // A swapped range that begins or ends inside a word: the whole words, then the part asked.
  std::uint64_t from = offset & ~std::uint64_t{1};
  // Rounding up stays within the record, whose stored size is a multiple of 512. Four bytes asked
  // at offset 5 become a read of bytes 4 to 9, from which the copy below skips the first.
  std::uint64_t to = (stored_end + 1) & ~std::uint64_t{1};
  std::vector<std::uint8_t> words(static_cast<std::size_t>(to - from));
  if (Status read = file.read(base + from, words); !read) return read_failure(read.failure());
  swap_byte_pairs(words);
  std::memcpy(stored.data(), words.data() + (offset - from), stored.size());
  return {};
}

Status RecordFile::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  return read_record(*disk_, layout_, record_, offset, into);
}

Status RecordFile::reopen() {
  // Offsets in the layout hold for an image of the length remembered, so another length is
  // refused.
  if (disk_->size() != length_) return fail("the hard-disk image changed its length");
  return {};
}

// Compares two states of a disk and returns the writes that turn one into the other, with offsets
// in the image file. Nothing is written here.
Result<std::vector<ByteChange>> record_changes(const HardDiskLayout& layout, std::uint32_t record,
                                               std::span<const std::uint8_t, kImageSize> before,
                                               std::span<const std::uint8_t, kImageSize> after) {
  if (record < 1 || record > layout.records)
    return hard_disk_failure(HardDiskReason::kNoSuchRecord,
                             no_record_text(std::to_string(record), layout));
  std::uint32_t present = layout.record_sectors(record);
  std::vector<ByteChange> changes;
  auto sector_of = [](std::span<const std::uint8_t, kImageSize> bytes, std::uint32_t sector) {
    return bytes.subspan(std::size_t{sector} * kHardSectorSize, kHardSectorSize);
  };
  // Looks past the end of a partial record before any change is built. Zeros are allowed there
  // because read_record returns them for those sectors; other data would have nowhere to go.
  for (std::uint32_t sector = present; sector < kRecordSectors; ++sector) {
    std::span<const std::uint8_t> lacking = sector_of(after, sector);
    if (std::ranges::any_of(lacking, [](std::uint8_t b) { return b != 0; }))
      return hard_disk_failure(
          HardDiskReason::kOutsideRecord,
          "record " + std::to_string(record) + " is a partial record of " + std::to_string(present) +
              " sectors, and the change puts data past its end (sector " +
              std::to_string(sector + 1) + " of the disk's 1600)");
  }
  // Neighbouring sectors that differ are joined into one change: if 3, 4 and 7 differ, the result
  // is 1024 bytes at sector 3 and 512 at sector 7.
  for (std::uint32_t sector = 0; sector < present;) {
    auto differs = [&](std::uint32_t s) {
      return !std::ranges::equal(sector_of(before, s), sector_of(after, s));
    };
    if (!differs(sector)) {
      ++sector;
      continue;
    }
    std::uint32_t end = sector + 1;
    while (end < present && differs(end)) ++end;
    ByteChange change;
    change.offset = layout.record_offset(record) + std::uint64_t{sector} * kHardSectorSize;
    change.bytes.assign(after.begin() + std::size_t{sector} * kHardSectorSize,
                        after.begin() + std::size_t{end} * kHardSectorSize);
    // The run is made of whole sectors, so its pairs are the disk's own words.
    if (layout.swapped) swap_byte_pairs(change.bytes);
    changes.push_back(std::move(change));
    sector = end;
  }
  return changes;
}

Result<ByteChange> name_change(const HardDiskLayout& layout, std::uint32_t record,
                               std::string_view name) {
  if (record < 1 || record > layout.records)
    return hard_disk_failure(HardDiskReason::kNoSuchRecord,
                             no_record_text(std::to_string(record), layout));
  if (Status checked = check_name(name); !checked) return std::move(checked).failure();
  ByteChange change;
  // Record 33 is the first name of list sector 2, since 32 / 32 = 1 and the remainder is 0.
  std::uint64_t list_sector = kFirstListSector + (record - 1) / kNamesPerListSector;
  change.offset = layout.sector_offset(list_sector) + ((record - 1) % kNamesPerListSector) * kRecordNameSize;
  // An empty name becomes 16 zeros, which name_of_entry reads as no name; any other is padded with
  // spaces, which it strips again.
  change.bytes.assign(kRecordNameSize, name.empty() ? 0 : ' ');
  std::ranges::copy(name, change.bytes.begin());
  // An entry is 16 bytes at an even offset, so it can be swapped by itself.
  if (layout.swapped) swap_byte_pairs(change.bytes);
  return change;
}

// Returns a full-sized record in plain byte order, even for a swapped disk: record_changes does
// the swapping when it compares. Apart from the signature and the label every byte is zero.
Result<std::vector<std::uint8_t>> formatted_record(std::string_view label) {
  if (Status checked = check_name(label); !checked) return std::move(checked).failure();
  std::vector<std::uint8_t> record(kImageSize, 0);
  std::memcpy(record.data() + kSignatureOffset, kSignature, sizeof kSignature);
  // Without a label its bytes stay zero, which label_of reads as empty.
  if (!label.empty()) {
    for (std::size_t i = 0; i < kRecordNameSize; ++i) {
      std::uint8_t byte = i < label.size() ? static_cast<std::uint8_t>(label[i]) : ' ';
      // Mirrors label_of: characters 0 to 9 go to 210 to 219, and 10 to 15 go to 250 to 255.
      record[i < kLabelFirstSize ? kLabelOffset + i : kLabelMoreOffset + i - kLabelFirstSize] = byte;
    }
  }
  return record;
}

// Describes the new drive by its layout, its length and the byte ranges to write, and leaves the
// writing to the caller.
Result<NewHardDisk> new_hard_disk(const NewHardDiskOptions& options) {
  bool hdf = options.container == HardDiskContainer::kHdf;
  if (hdf && options.hdf_revision != kHdfRevision10 && options.hdf_revision != kHdfRevision11)
    return hard_disk_failure(HardDiskReason::kUnsupported,
                             "an HDF image is of revision 1.0 or 1.1, not " +
                                 revision_text(options.hdf_revision));
  if (options.sectors > kMostNewSectors)
    return hard_disk_failure(HardDiskReason::kBadSize,
                             std::to_string(options.sectors) + " sectors, more than the " +
                                 std::to_string(kMostNewSectors) + " a drive here may have");
  HardDiskGeometry geometry = derived_geometry(options.sectors);
  std::vector<std::uint8_t> header;
  if (hdf) header = hdf_header(options.hdf_revision, geometry, options.sectors);
  NewHardDisk disk;
  // A raw image has an empty header here, so its data starts at byte 0.
  disk.layout = lay_out_records(options.container, header.size(), options.sectors, geometry,
                                RecordSizing::kGeometry, options.swapped);
  disk.layout.hdf_revision = hdf ? options.hdf_revision : 0;
  if (disk.layout.records == 0 || disk.layout.cut_short)
    return hard_disk_failure(HardDiskReason::kBadSize,
                             std::to_string(options.sectors) +
                                 " sectors do not hold a record: a drive has at least " +
                                 std::to_string(kLeastNewSectors) + " sectors");
  // Taken before the header is moved into disk.bytes, which would leave its size unusable.
  disk.file_size = header.size() + options.sectors * kHardSectorSize;
  if (hdf) disk.bytes.push_back(ByteChange{0, std::move(header)});
  // Formatting marks each record with just the four letters of the signature, in the disk's byte
  // order; no names or labels are written.
  if (options.format) {
    const char* mark = options.swapped ? kSwappedSignature : kSignature;
    for (std::uint32_t record = 1; record <= disk.layout.records; ++record)
      disk.bytes.push_back(ByteChange{disk.layout.record_offset(record) + kSignatureOffset,
                                      std::vector<std::uint8_t>(mark, mark + 4)});
  }
  return disk;
}
