// Hard-disk images of the BDOS interfaces: the raw sectors of a drive or memory card, or the same
// after an HDF header, stored as they are or with the bytes of every 16-bit word swapped. BDOS
// keeps hundreds or thousands of 800K records on the drive, each a whole disk's file system,
// after a list of their names. Recognised, listed, read by record and changed by ranges through
// a FileReader (form_bytes.h): it opens no file, and never reads more of one than it is asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"
#include "image/disk_image.h"
#include "image/form_bytes.h"

inline constexpr std::size_t kHardSectorSize = 512;
inline constexpr std::uint32_t kRecordSectors = kImageSectors;  // 1600: one 800K disk
inline constexpr std::size_t kRecordNameSize = 16;              // one entry of the record list
inline constexpr std::uint32_t kMostRecords = 65535;
// A last record shorter than this (the 4 directory tracks and one data track) is no record.
inline constexpr std::uint32_t kLeastPartialRecordSectors = 50;
// Records are laid out over at most this many sectors: 65535 records after a list of 2049.
inline constexpr std::uint64_t kMostSizedSectors = 104858050;

// The HDF header's fields, in the file's first bytes; never byte-swapped.
inline constexpr char kHdfSignature[7] = {'R', 'S', '-', 'I', 'D', 'E', 0x1A};
inline constexpr std::size_t kHdfRevision = 0x07;  // BCD: 0x10 or 0x11
inline constexpr std::size_t kHdfFlags = 0x08;
inline constexpr std::size_t kHdfDataOffset = 0x09;  // 2 bytes
inline constexpr std::size_t kHdfIdentify = 0x16;    // the drive's identify block from here
inline constexpr std::size_t kMostIdentifySize = 512;
inline constexpr std::uint8_t kHdfRevision10 = 0x10;
inline constexpr std::uint8_t kHdfRevision11 = 0x11;
inline constexpr std::size_t kHdf10DataOffset = 0x80;  // a 106-byte identify block
inline constexpr std::size_t kHdf11DataOffset = 0x216;

enum class HardDiskContainer { kRaw, kHdf };

// Which sector count BDOS divides into records: the drive's cylinders × heads × sectors, or
// (one memory-card interface) the count of sectors the drive has.
enum class RecordSizing { kGeometry, kSectorCount };

struct HardDiskGeometry {
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors = 0;
  std::uint64_t total() const { return std::uint64_t{cylinders} * heads * sectors; }
  bool operator==(const HardDiskGeometry&) const = default;
};

// The geometry a drive of `sectors` sectors is given when nothing says its own (a raw image, a
// new one).
HardDiskGeometry derived_geometry(std::uint64_t sectors);

// Where everything lies on one hard-disk image. Sector numbers count 512-byte sectors from the
// start of the data area (after the HDF header); records count from 1.
struct HardDiskLayout {
  HardDiskContainer container = HardDiskContainer::kRaw;
  std::uint8_t hdf_revision = 0;  // 0x10 or 0x11 for an HDF
  std::uint64_t data_offset = 0;
  std::uint64_t data_sectors = 0;  // the whole sectors the file holds after data_offset
  HardDiskGeometry geometry;       // the identify block's, or derived from data_sectors
  RecordSizing sizing = RecordSizing::kGeometry;
  std::uint64_t sized_sectors = 0;  // the count records are laid out by (capped)
  std::uint32_t list_sectors = 0;
  std::uint32_t records = 0;              // those that lie in the file
  std::uint32_t last_record_sectors = 0;  // kRecordSectors unless the last record is partial
  bool swapped = false;   // the two bytes of every 16-bit word of the data area are exchanged
  bool boot_only = false; // known by its boot sector: record 1 has no BDOS signature
  // The file ends before the sized sectors do: the records it cuts off are not counted, and a
  // record it cuts into is a partial one.
  bool cut_short = false;

  std::uint64_t first_record_sector() const { return std::uint64_t{list_sectors} + 1; }
  // For 1 <= record <= records.
  std::uint64_t record_sector(std::uint32_t record) const {
    return first_record_sector() + std::uint64_t{kRecordSectors} * (record - 1);
  }
  std::uint64_t sector_offset(std::uint64_t sector) const {
    return data_offset + sector * kHardSectorSize;
  }
  std::uint64_t record_offset(std::uint32_t record) const {
    return sector_offset(record_sector(record));
  }
  std::uint32_t record_sectors(std::uint32_t record) const {
    return record == records ? last_record_sectors : kRecordSectors;
  }
};

// Lays out records over a data area of data_sectors sectors, sized by the geometry or by that
// count. No records when the sized count is too small for one.
HardDiskLayout lay_out_records(HardDiskContainer container, std::uint64_t data_offset,
                               std::uint64_t data_sectors, HardDiskGeometry geometry,
                               RecordSizing sizing, bool swapped);

// Which of its failures the hard-disk code met, in Failure::reason.
enum class HardDiskReason {
  kNone,
  kNotHardDisk,   // no HDF header and no BDOS disk: another kind of file
  kUnsupported,   // an HDF of another revision, or with a flag set (halved sectors, ATAPI)
  kBadHeader,     // an HDF header that does not fit the file
  kNotBdos,       // an HDF whose drive holds no BDOS records
  kCannotRead,    // the file could not be read (its own message follows)
  kNoSuchRecord,  // a record number or name that the image does not have
  kAmbiguous,     // a name that several records have
  kUnformatted,   // a record with no BDOS signature, which is not read as a disk
  kOutsideRecord, // data for the sectors a partial record does not have
  kBadName,       // a record name that cannot be stored
  kBadSize,       // a new image too small for a record, or larger than a drive can be
};

// Whether the first bytes of a file are an HDF header's signature: such a file is a hard disk,
// or broken, but never a floppy image.
bool has_hdf_signature(std::span<const std::uint8_t> first);

// Whether a record's bytes (from its first sector on, in the plain order) hold the BDOS
// signature that makes it a formatted record: a disk without it would read as unformatted.
bool record_signed(std::span<const std::uint8_t> record);

// Recognises a hard-disk image as BDOS does: the HDF header if there is one, then the BDOS
// signature of record 1 (plain or swapped; placed by the geometry, or failing that by the
// drive's sector count), then the boot sector. kNotHardDisk for a raw file that is none (a raw
// file is taken only when it is longer than an 800K image, made of whole sectors and does not
// begin with another form's signature, image_forms.h); kNotBdos,
// kUnsupported or kBadHeader for an HDF that cannot be read as one.
Result<HardDiskLayout> recognise_hard_disk(FileReader& file);

// One record as the list and its first sector show it.
struct RecordEntry {
  std::uint32_t number = 0;
  std::string name;   // the list's name, bit 7 of each byte cleared and its padding trimmed
  bool formatted = false;  // its first sector holds the BDOS signature
  std::string label;  // the record's own label (its first directory entry's), when formatted
  std::uint32_t sectors = kRecordSectors;  // fewer for a partial last record
};

// Calls visit for records first to last (clamped to those there are), in order, until it
// returns false: the list is read a few sectors at a time and each record's first sector once,
// so that memory stays the same whatever the count.
Status each_record(FileReader& file, const HardDiskLayout& layout, std::uint32_t first,
                   std::uint32_t last, const std::function<bool(const RecordEntry&)>& visit);

// The entry of one record (1 to layout.records).
Result<RecordEntry> record_entry(FileReader& file, const HardDiskLayout& layout,
                                 std::uint32_t record);

// Whether the record is formatted, as a record must be to be read as a disk: kUnformatted
// ("record 3 is not formatted") when its first sector has no BDOS signature.
Status require_formatted(FileReader& file, const HardDiskLayout& layout, std::uint32_t record);

// The record that `which` names: its number (decimal digits, 1 to layout.records), or else its
// name in the list, compared exactly and then, when no name is exactly it, ignoring case.
// kNoSuchRecord or kAmbiguous otherwise.
Result<std::uint32_t> find_record(FileReader& file, const HardDiskLayout& layout,
                                  std::string_view which);

// Copies into.size() bytes of the record's 819200, from offset on, in the plain image order:
// the sectors a partial record lacks read as zeros. The record need not be formatted.
Status read_record(FileReader& file, const HardDiskLayout& layout, std::uint32_t record,
                   std::uint64_t offset, std::span<std::uint8_t> into);

// One record as a file of exactly an 800K image, for ImageReader (opened in the plain layout,
// ImageReader::ask_layout): every read is a read of the record, and nothing else of the disk is
// read. The disk's file is shared by the records of a batch and stays open: close lets nothing
// go (a record is written in place, never renamed over), and reopen finds it open, failing only
// when its length has changed.
class RecordFile : public FileReader {
 public:
  RecordFile(std::shared_ptr<FileReader> disk, const HardDiskLayout& layout, std::uint32_t record)
      : disk_(std::move(disk)), layout_(layout), record_(record), length_(disk_->size()) {}
  std::uint64_t size() const override { return kImageSize; }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  void close() override {}
  Status reopen() override;

 private:
  std::shared_ptr<FileReader> disk_;
  HardDiskLayout layout_;
  std::uint32_t record_;
  std::uint64_t length_;
};

// Bytes to be written at an offset of the image file, as they are stored there (swapped where
// the image is).
struct ByteChange {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// The writes that turn the record's `before` into `after` (both in the plain image order): one
// for each run of sectors that differ, so a change of a few sectors writes only those.
// kOutsideRecord when `after` has a byte that is not zero in a sector a partial record lacks.
Result<std::vector<ByteChange>> record_changes(const HardDiskLayout& layout, std::uint32_t record,
                                               std::span<const std::uint8_t, kImageSize> before,
                                               std::span<const std::uint8_t, kImageSize> after);

// The write that gives the record `name` in the list: 1 to 16 characters of printable ASCII
// (32 to 126), not beginning with a space, padded with spaces; an empty name leaves the record
// unnamed (the entry all zeros). kBadName otherwise.
Result<ByteChange> name_change(const HardDiskLayout& layout, std::uint32_t record,
                               std::string_view name);

// A record freshly formatted: all zeros but the BDOS signature, and the label (as name_change
// takes names; none when empty) in its first directory entry. Fails as name_change does.
Result<std::vector<std::uint8_t>> formatted_record(std::string_view label);

// A new hard-disk image: its file is `file_size` bytes, zero but for `bytes`.
struct NewHardDisk {
  HardDiskLayout layout;
  std::uint64_t file_size = 0;
  std::vector<ByteChange> bytes;
};

struct NewHardDiskOptions {
  std::uint64_t sectors = 0;  // of the drive
  HardDiskContainer container = HardDiskContainer::kHdf;
  std::uint8_t hdf_revision = kHdfRevision11;
  bool swapped = false;  // as the 16-bit IDE interface stores it
  // Every record formatted (the BDOS signature in each), as a whole-disk format leaves it; the
  // list is empty either way. An image none of whose records is formatted is not recognised.
  bool format = true;
};

// A new image as options ask: an HDF's header with an identify block of the derived geometry,
// and the signature in every record. kBadSize when it would hold no record or more sectors than
// a drive's identify block can count; kUnsupported for another HDF revision.
Result<NewHardDisk> new_hard_disk(const NewHardDiskOptions& options);

// Exchanges the two bytes of every 16-bit word (an even count of bytes).
void swap_byte_pairs(std::span<std::uint8_t> bytes);
