// Reading and writing zip records.
#include "image/container_zip.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "host/escaped_text.h"
#include "image/inflate.h"
#include "image/little_endian.h"

namespace {

// Turns a zip's central directory into a list of members, opens single members for lazy decoding,
// and writes zips back with one member replaced or wholly new. read_zip_directory comes first: it
// finds the end record, converts stored offsets to true file positions and refuses overlapping
// members. Its entries then feed image_members, bounded_inflation and open_zip_member, which
// checks the local header before handing out a decoder that verifies length and CRC at its end.
// replace_zip_member needs that same directory together with the bytes it was read from. Both
// writers build a NewMember and share the record helpers, so local and central fields agree.
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
// The comment length is a 16-bit field, so an end record with nothing after its comment starts
// within the last 22 + 65535 = 65557 bytes. read_zip_directory reads that much tail and no more.
constexpr std::size_t kMostCommentSize = 65535;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kNtfsTimeId = 0x000A;      // times of the old member: dropped with it
constexpr std::uint16_t kExtendedTimeId = 0x5455;
// A field holding all ones says that its real value is in a zip64 structure. A true value equal to
// the escape therefore has to be written in zip64 form too, which is why put_end_records compares
// with >=.
constexpr std::uint32_t k32Escape = 0xFFFFFFFF;
constexpr std::uint16_t k16Escape = 0xFFFF;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
// Set when the CRC and sizes follow the data, so the local header's copies can't be relied on.
// open_zip_member then skips comparing them, and finish checks the descriptor instead.
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kFlagEncryptedDirectory = 0x2000;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::size_t kMostCentralSize = std::size_t{16} << 20;

// Where the zip64 extra field of a central record keeps the 8-byte value of each field that
// is escaped, in its order (uncompressed size, compressed size, local offset): the offset of
// each within the record, or 0 for a field not escaped or not found.
struct Zip64Places {
  // Zero can stand for "none" because extra data starts after the 46-byte fixed header and a
  // 4-byte field header, so no real place is below 50.
  std::size_t uncompressed = 0, compressed = 0, offset = 0;
};

// Walks the extra fields, each a 2-byte id, a 2-byte size and its data, until the zip64 one is
// found. Positions are returned rather than values so that the reader can load the number and
// replace_zip_member can overwrite it in place.
Zip64Places zip64_places(std::span<const std::uint8_t> record) {
  Zip64Places places;
  std::size_t n = read_le16(record, 28), m = read_le16(record, 30);
  std::size_t at = kCentralHeaderSize + n, end = std::min(record.size(), at + m);
  while (at + 4 <= end) {
    std::uint16_t id = read_le16(record, at);
    std::size_t size = read_le16(record, at + 2);
    std::size_t data = at + 4;
    // A field that claims more bytes than the extra area holds ends the walk, leaving the places
    // at 0, so the 32-bit values then stand as they are.
    if (data + size > end) break;
    if (id == kZip64ExtraId) {
      std::size_t next = data;
      // The 8-byte values are packed without gaps for fields that aren't escaped, so next advances
      // just when one is taken. With an 8-byte name the zip64 data starts at 46 + 8 + 4 = 58; if
      // the uncompressed size and offset are escaped but the compressed size isn't, their places
      // are 58 and 66.
      auto take = [&](std::size_t field, std::size_t& place) {
        if (read_le32(record, field) == k32Escape && next + 8 <= data + size) {
          place = next;
          next += 8;
        }
      };
      take(24, places.uncompressed);
      take(20, places.compressed);
      take(42, places.offset);
      break;
    }
    at = data + size;
  }
  return places;
}

// Decodes one member on demand, either through a RawInflater or, for a stored member, by copying
// straight from the source. It keeps its own copy of the entry but only a reference to the source,
// which must outlive it. open_zip_member has already checked that the compressed data lies within
// the source.
class ZipMemberBytes : public DecodedBytes {
 public:
  ZipMemberBytes(FormBytes& source, const ZipEntry& entry, std::uint64_t data_start,
                 bool descriptor)
      : source_(source), entry_(entry), data_start_(data_start), descriptor_(descriptor) {
    if (entry.method == kMethodDeflate)
      inflater_ = std::make_unique<RawInflater>(source, data_start, entry.compressed);
  }
  // This is the directory's claim, which stays unproven until finish has compared it with the
  // decoded length.
  std::optional<std::uint64_t> declared_size() override { return entry_.uncompressed; }

 protected:
  // Grows decoded_ to at least n bytes or to the end of the data, whichever comes first. For
  // stored data n is clamped to the member's length, so asking for too much isn't an error, and a
  // request already satisfied returns without reading.
  Status decode_to(std::size_t n) override {
    if (inflater_) return inflater_->inflate_to(decoded_, n);
    std::uint64_t end = std::min<std::uint64_t>(n, entry_.compressed);
    if (end > kMostDecodedBytes) return fail(too_large_text());
    if (end <= decoded_.size()) return {};
    // Bytes decoded by earlier calls stay in place; the read covers just the part from old
    // onwards, at the matching offset in the source.
    std::size_t old = decoded_.size();
    decoded_.resize(static_cast<std::size_t>(end));
    return source_.read(data_start_ + old, std::span(decoded_).subspan(old));
  }
  Status finish() override {
    // No further than one byte past the length the directory gives: a member that inflates to
    // more costs no more than an honest one of its size.
    std::uint64_t most = std::min<std::uint64_t>(entry_.uncompressed, kMostDecodedBytes) + 1;
    // For a declared length of 100 this asks for 101 bytes. A sound member stops at 100 with its
    // deflate stream ended, while one that yields 101 fails the length comparison below without
    // being inflated further.
    if (Status decoded = decode_to(static_cast<std::size_t>(most)); !decoded) return decoded;
    // This comes before the length check so that a truncated stream is reported as cut short
    // rather than as a mismatch. It also catches data that has reached the declared length
    // although its stream hasn't ended.
    if (inflater_ && !inflater_->ended() && decoded_.size() < most)
      return fail(ImageReason::kCutShort, "the member's compressed data is cut short");
    if (decoded_.size() != entry_.uncompressed)
      return fail("the member's length does not match the zip's directory");
    if (crc32_of(decoded_) != entry_.crc) return fail("the member's CRC does not match its data");
    if (descriptor_ && !descriptor_agrees())
      return fail(
          "the member's data descriptor is missing or disagrees with the central directory");
    return {};
  }

  // The data descriptor after the data (its signature optional, its sizes of 4 or, in zip64,
  // 8 bytes) says what the central directory says.
  bool descriptor_agrees() {
    // The subtraction size - at below can't wrap, because open_zip_member refused any member whose
    // data ends past the source.
    std::uint64_t at = data_start_ + entry_.compressed;
    std::uint64_t size = source_.known_size().value_or(0);
    // The longest form is 4 bytes of signature, 4 of CRC and two 8-byte sizes: 24 in all. Near the
    // end of the source count is smaller, and a failed read makes it 0, so no form matches.
    std::uint8_t bytes[24] = {};
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, size - at));
    if (!source_.read(at, std::span(bytes, count))) count = 0;
    // The form with a signature is tried first, then the bare one. The second try also runs when
    // the signature was present but its fields disagreed, since a CRC may happen to equal the
    // signature's value.
    for (std::size_t skip : {std::size_t{4}, std::size_t{0}}) {
      if (skip == 4 && (count < 4 || read_le32(bytes) != kDescriptorSignature)) continue;
      std::span<const std::uint8_t> fields = std::span(bytes).subspan(skip);
      // The sizes in the entry are 64-bit, so a member of 4 GiB or more can't match these 4-byte
      // fields and has to match the 8-byte form below.
      if (count >= skip + 12 && read_le32(fields, 0) == entry_.crc &&
          read_le32(fields, 4) == entry_.compressed && read_le32(fields, 8) == entry_.uncompressed)
        return true;
      if (count >= skip + 20 && read_le32(fields, 0) == entry_.crc &&
          read_le64(fields, 4) == entry_.compressed && read_le64(fields, 12) == entry_.uncompressed)
        return true;
    }
    return false;
  }

 private:
  FormBytes& source_;
  ZipEntry entry_;
  std::uint64_t data_start_;
  bool descriptor_;
  std::unique_ptr<RawInflater> inflater_;
};

// Returns the DOS time and stores the DOS date in date. The date packs years since 1980, month and
// day: 2024-03-05 gives 44 << 9 | 3 << 5 | 5 = 0x5865. The time packs hours, minutes and
// two-second steps: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF.
std::uint16_t dos_time_now(std::uint16_t& date) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (std::tm* local = std::localtime(&now)) parts = *local;
  // Seven bits hold the year, hence the range 1980 to 2107. If localtime fails, the zeroed parts
  // give year 1900, which is clamped here, and with the day raised to 1 the result is still a
  // valid date, 1980-01-01.
  int year = std::clamp(parts.tm_year + 1900, 1980, 2107);
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((parts.tm_mon + 1) << 5) |
                                    std::max(parts.tm_mday, 1));
  return static_cast<std::uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) |
                                    (parts.tm_sec / 2));
}

// Everything about a member being written that its local header and its central record must both
// state. Filling it once keeps the two records in step, including the time.
struct NewMember {
  std::uint16_t flags, method, time, date;
  std::uint32_t crc;
  std::vector<std::uint8_t> data;  // as stored
  std::uint64_t uncompressed;
};

// The CRC and uncompressed size are taken from the plain data, while data holds the bytes as they
// go into the file. A method other than deflate is stored unchanged, so callers must pass one of
// the two.
NewMember new_member(std::uint16_t flags, std::uint16_t method,
                     std::span<const std::uint8_t> data) {
  NewMember member;
  member.flags = flags;
  member.method = method;
  member.time = dos_time_now(member.date);
  member.crc = crc32_of(data);
  member.uncompressed = data.size();
  if (method == kMethodDeflate) member.data = deflate_raw(data);
  else member.data.assign(data.begin(), data.end());
  return member;
}

// The fields a local header and a central record share, from the version needed to the
// length of the extra field (none).
void put_member_fields(std::vector<std::uint8_t>& out, const NewMember& member,
                       std::size_t name_size) {
  append_le16(out, kVersionNeeded);
  append_le16(out, member.flags);
  append_le16(out, member.method);
  append_le16(out, member.time);
  append_le16(out, member.date);
  append_le32(out, member.crc);
  append_le32(out, member.data.size());
  append_le32(out, member.uncompressed);
  append_le16(out, name_size);
  append_le16(out, 0);
}

// Appends header, name and data with no descriptor behind them, so member.flags must not have the
// descriptor bit set. The caller has to note out.size() beforehand, as the record's offset is
// needed later for the central directory.
void put_local_record(std::vector<std::uint8_t>& out, const NewMember& member,
                      std::span<const std::uint8_t> name) {
  append_le32(out, kLocalSignature);
  put_member_fields(out, member, name.size());
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), member.data.begin(), member.data.end());
}

// The end records after a central directory that starts at central_start in out; the offsets
// they store are `displacement` short of the true ones (zip.displacement).
void put_end_records(std::vector<std::uint8_t>& out, std::uint64_t entries,
                     std::uint64_t true_central_start, std::span<const std::uint8_t> comment,
                     std::uint64_t displacement = 0) {
  // The directory's size is whatever has been appended since its start, so this must be called
  // right after the last central record, before anything else goes into out.
  std::uint64_t central_size = out.size() - true_central_start;
  std::uint64_t central_start = true_central_start - displacement;
  bool zip64 = entries >= k16Escape || central_start >= k32Escape || central_size >= k32Escape;
  if (zip64) {
    // Taken before the zip64 record is appended, because the locator that follows has to point
    // back at that record's start.
    std::uint64_t zip64_end = out.size() - displacement;
    append_le32(out, kZip64EndSignature);
    // The record's size field leaves out the 4-byte signature and the 8-byte size field itself: 56
    // - 12 = 44.
    append_le64(out, kZip64EndSize - 12);
    append_le16(out, kVersionZip64);
    append_le16(out, kVersionZip64);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le64(out, entries);
    append_le64(out, entries);
    append_le64(out, central_size);
    append_le64(out, central_start);
    // The locator must sit directly in front of the ordinary end record; read_zip_directory looks
    // for it exactly 20 bytes before that.
    append_le32(out, kZip64LocatorSignature);
    append_le32(out, 0);
    append_le64(out, zip64_end);
    append_le32(out, 1);
  }
  append_le32(out, kEndSignature);
  append_le16(out, 0);
  append_le16(out, 0);
  // In zip64 form all the fields here are escaped together, even those that would fit, and the
  // reader then takes each value from the zip64 record.
  append_le16(out, zip64 ? k16Escape : entries);
  append_le16(out, zip64 ? k16Escape : entries);
  append_le32(out, zip64 ? k32Escape : central_size);
  append_le32(out, zip64 ? k32Escape : central_start);
  append_le16(out, comment.size());
  out.insert(out.end(), comment.begin(), comment.end());
}

}  // namespace

// Accepts a local header's signature or an end record's, the latter being how a zip without
// members begins. A zip behind a prefix isn't recognised by this, although read_zip_directory can
// read one.
bool starts_zip(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= 4 && first_bytes[0] == 'P' && first_bytes[1] == 'K' &&
         ((first_bytes[2] == 3 && first_bytes[3] == 4) ||
          (first_bytes[2] == 5 && first_bytes[3] == 6));
}

namespace {

// What the image members of one zip may inflate to, by the sizes its directory gives them (no
// member inflates further than its own size says: ZipMemberBytes): any number of images of up to
// 1 MiB each, the largest a disk of this geometry takes in any form but the rarest EDSK, and no
// more than 1 GiB beyond that in all. A zip bomb's members claim many times an image each.
constexpr std::uint64_t kImageAllowance = std::uint64_t{1} << 20;
// Each member's excess over 1 MiB counts towards this total. A member claiming 3 MiB uses 2 MiB of
// it, so 512 of them reach the limit exactly and pass, and one more is refused.
constexpr std::uint64_t kMostInflatedBeyondImages = std::uint64_t{1} << 30;

// Members whose records overlap share their data, or one lies inside another's: a zip bomb's
// way of making a small file inflate to many images. Each member's record takes at least its
// local header, its name as the directory gives it and its compressed data, and must end before
// the next one starts (one that runs past the file's end is found cut short when it is read).
Status refuse_overlapping_members(const ZipDirectory& zip) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> records;  // start, least end
  records.reserve(zip.entries.size());
  for (const ZipEntry& entry : zip.entries) {
    std::uint64_t least = kLocalHeaderSize + entry.name.size();
    // The sum saturates instead of wrapping, since a huge zip64 size could otherwise give a small
    // end and hide an overlap.
    std::uint64_t end = entry.compressed > UINT64_MAX - least - entry.local_offset
                            ? UINT64_MAX
                            : entry.local_offset + least + entry.compressed;
    records.emplace_back(entry.local_offset, end);
  }
  // Sorted by start, it is enough to compare neighbours: if each record ends by the next one's
  // start, no two further apart can overlap. A member at 0 with a 5-byte name and 100 compressed
  // bytes ends at 30 + 5 + 100 = 135, so a next start of 135 passes and 134 fails. Two entries
  // with the same offset fail as well.
  std::sort(records.begin(), records.end());
  for (std::size_t i = 0; i + 1 < records.size(); ++i) {
    if (records[i].second > records[i + 1].first)
      return fail("a zip whose members overlap (they share their data, as a zip bomb's do)");
  }
  return {};
}

// Whether a central record's signature is at offset.
bool central_signature_at(FormBytes& source, std::uint64_t offset) {
  std::uint8_t signature[4];
  return source.read(offset, signature).ok() && read_le32(signature) == kCentralSignature;
}

// How far the central directory lies past where the end record says, as unzip reckons it: by
// the gap between the directory's stated end and the end record, taken when a central record
// starts where the gap puts the directory (unzip looks there first, and so does this: a zip
// written back with its offsets counted so is then always read so again). 0 for a zip whose
// offsets count from the file's start (a prefix or none).
std::uint64_t prefix_not_counted(FormBytes& source, std::uint64_t central_start,
                                 std::uint64_t central_size, std::uint64_t end_record) {
  // Rules out the cases where the subtraction below would wrap and where there is no gap. An empty
  // directory has no record whose signature could confirm a gap.
  if (central_size == 0 || central_start > end_record ||
      end_record - central_start <= central_size)
    return 0;
  // For example, with 100 uncounted bytes in front, a directory stated at 500 with size 50 and an
  // end record at 650 give 650 - 500 - 50 = 100. The gap counts if a central signature is found at
  // 600.
  std::uint64_t gap = end_record - central_start - central_size;
  return central_signature_at(source, central_start + gap) ? gap : 0;
}

}  // namespace

// Fills zip from the source, with every offset in it already a true file position. On failure zip
// may be partly filled and must not be used. A source whose size is unknown is treated as empty
// and reported as cut short.
Status read_zip_directory(FormBytes& source, ZipDirectory& zip) {
  std::uint64_t size = source.known_size().value_or(0);
  std::size_t tail_size = static_cast<std::size_t>(
      std::min<std::uint64_t>(size, kEndSize + kMostCommentSize));
  std::vector<std::uint8_t> tail(tail_size);
  if (tail_size < kEndSize || !source.read(size - tail_size, tail))
    return fail(ImageReason::kCutShort,
                "the zip is cut short: it has no end of central directory record");
  std::size_t end = tail_size;
  // Searches backwards, so the last fitting record wins, down to and including position 0. The
  // comment must fit within the tail, which rejects many chance signatures, but bytes after it are
  // allowed and kept in zip.trailing.
  for (std::size_t at = tail_size - kEndSize + 1; at-- > 0;) {
    if (read_le32(tail, at) == kEndSignature && at + kEndSize + read_le16(tail, at + 20) <= tail_size) {
      end = at;
      break;
    }
  }
  if (end == tail_size)
    return fail(ImageReason::kCutShort,
                "the zip is cut short: it has no end of central directory record");
  std::span<const std::uint8_t> record = std::span(tail).subspan(end);
  std::uint64_t end_offset = size - tail_size + end;
  if (read_le16(record, 4) != 0 && read_le16(record, 4) != k16Escape)
    return fail("a zip that spans several disks");
  std::uint64_t entries = read_le16(record, 10);
  std::uint64_t central_size = read_le32(record, 12);
  std::uint64_t central_start = read_le32(record, 16);
  std::size_t record_end = end + kEndSize + read_le16(record, 20);
  zip.comment.assign(tail.begin() + static_cast<std::ptrdiff_t>(end + kEndSize),
                     tail.begin() + static_cast<std::ptrdiff_t>(record_end));
  zip.trailing.assign(tail.begin() + static_cast<std::ptrdiff_t>(record_end), tail.end());
  zip.displacement = 0;
  std::uint64_t directory_end = end_offset;
  // One escaped field is enough to require the zip64 records, from which all three values are then
  // taken. Displacement stays 0 on that path, so zip64 offsets are used as stated.
  bool zip64 = entries == k16Escape || central_size == k32Escape || central_start == k32Escape;
  if (!zip64) {
    zip.displacement = prefix_not_counted(source, central_start, central_size, directory_end);
    central_start += zip.displacement;
  } else {
    std::uint8_t locator[kZip64LocatorSize], end64[kZip64EndSize];
    if (end_offset < kZip64LocatorSize || !source.read(end_offset - kZip64LocatorSize, locator) ||
        read_le32(locator) != kZip64LocatorSignature) {
      return fail("the zip's zip64 end records are missing");
    }
    std::uint64_t at = read_le64(locator, 8);
    if (at > end_offset || !source.read(at, end64) ||
        read_le32(end64) != kZip64EndSignature) {
      return fail("the zip's zip64 end records are missing");
    }
    entries = read_le64(end64, 32);
    central_size = read_le64(end64, 40);
    central_start = read_le64(end64, 48);
    // The directory has to end before the zip64 end record, not merely before the ordinary one.
    directory_end = at;
  }
  // Comparing the remaining room with the size, rather than adding start and size, avoids overflow
  // with 64-bit values from the file.
  if (central_start > directory_end || directory_end - central_start < central_size)
    return fail("the zip's central directory lies outside the file");
  // Checked before the resize below, so that a size claimed by the file can't cause a huge
  // allocation.
  if (central_size > kMostCentralSize)
    return fail("the zip's central directory is larger than 16 MiB");
  zip.central.resize(static_cast<std::size_t>(central_size));
  if (Status read = source.read(central_start, zip.central); !read) return read;
  zip.central_start = central_start;
  zip.entries.clear();
  std::size_t at = 0;
  // The count comes from the file and may be enormous, but each pass consumes at least 46 bytes of
  // a directory of at most 16 MiB, so the loop soon fails if the count is false.
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (zip.central.size() - at < kCentralHeaderSize ||
        read_le32(zip.central, at) != kCentralSignature) {
      return fail(ImageReason::kCutShort, "the zip's central directory is cut short");
    }
    std::span<const std::uint8_t> entry = std::span(zip.central).subspan(at);
    std::size_t record_size = kCentralHeaderSize + read_le16(entry, 28) + read_le16(entry, 30) +
                              read_le16(entry, 32);
    // The fixed header alone was checked above; its three lengths now tell how far the name, extra
    // fields and comment reach, and the whole record must fit before they are read.
    if (zip.central.size() - at < record_size)
      return fail(ImageReason::kCutShort, "the zip's central directory is cut short");
    std::span<const std::uint8_t> record_bytes = entry.first(record_size);
    ZipEntry member;
    member.name.assign(reinterpret_cast<const char*>(entry.data() + kCentralHeaderSize),
                       read_le16(entry, 28));
    member.flags = read_le16(entry, 8);
    member.method = read_le16(entry, 10);
    member.crc = read_le32(entry, 16);
    member.compressed = read_le32(entry, 20);
    member.uncompressed = read_le32(entry, 24);
    member.local_offset = read_le32(entry, 42);
    Zip64Places places = zip64_places(record_bytes);
    if (places.uncompressed) member.uncompressed = read_le64(entry, places.uncompressed);
    if (places.compressed) member.compressed = read_le64(entry, places.compressed);
    if (places.offset) member.local_offset = read_le64(entry, places.offset);
    // The record's position within zip.central, not within the file. replace_zip_member uses it to
    // copy the record with its attributes, extra fields and comment.
    member.record = at;
    member.record_size = record_size;
    if (member.local_offset > UINT64_MAX - zip.displacement)
      return fail("the zip's member " + escape_name(member.name) + " lies outside the file");
    // From here on the offset is a true file position. Writers must subtract zip.displacement
    // again when they store it.
    member.local_offset += zip.displacement;
    // Every local record must start before the directory. replace_zip_member relies on this when
    // it copies ranges that end at central_start.
    if (member.local_offset >= central_start)
      return fail("the zip's member " + escape_name(member.name) + " lies outside the file");
    zip.entries.push_back(std::move(member));
    at += record_size;
  }
  return refuse_overlapping_members(zip);
}

// Only the name is folded to lower case, and just for ASCII letters, so ending must be given in
// lower case.
bool name_ends_with(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

bool is_image_member_name(std::string_view name) {
  // Archives made on macOS carry side files under __MACOSX/ or with a ._ prefix that repeat the
  // real file's extension without being images.
  if (name.starts_with("__MACOSX/") || name.find("/__MACOSX/") != std::string_view::npos)
    return false;
  std::size_t slash = name.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base.starts_with("._")) return false;
  // A gzipped image counts by its inner name: "GAME.DSK.gz" becomes "GAME.DSK" and matches. A bare
  // ".dsk" doesn't, because something must stand before the extension, and a directory entry
  // ending in a slash leaves an empty base.
  if (name_ends_with(base, ".gz")) base.remove_suffix(3);
  for (std::string_view extension : {".dsk", ".mgt", ".img", ".sad", ".edsk", ".hfe", ".td0", ".imd"})
    if (base.size() > extension.size() && name_ends_with(base, extension)) return true;
  return false;
}

// Returns indices into zip.entries in directory order, which need not be the order of the data in
// the file.
std::vector<std::size_t> image_members(const ZipDirectory& zip) {
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < zip.entries.size(); ++i)
    if (is_image_member_name(zip.entries[i].name)) members.push_back(i);
  return members;
}

// Works from declared sizes, so it can be called before anything is inflated; finish later holds
// each member to its declared size.
Status bounded_inflation(const ZipDirectory& zip, const std::vector<std::size_t>& members) {
  std::uint64_t beyond = 0;
  for (std::size_t index : members) {
    // The cap keeps the running sum from overflowing when members claim sizes near 2^64. One past
    // the decoding limit is enough to represent any size that can't be decoded anyway.
    std::uint64_t size = std::min<std::uint64_t>(zip.entries[index].uncompressed,
                                                 kMostDecodedBytes + 1);
    if (size > kImageAllowance) beyond += size - kImageAllowance;
    if (beyond > kMostInflatedBeyondImages)
      return fail("the zip's members would inflate to more than 1 GiB beyond the size of disk "
                  "images, as a zip bomb's do; nothing of it is read");
  }
  return {};
}

// Checks the entry against the local header and the source's size, then returns a decoder without
// decoding anything. CRC and length errors therefore appear later, through finish. The source must
// stay alive as long as the result.
Result<std::unique_ptr<FormBytes>> open_zip_member(FormBytes& source, const ZipEntry& entry) {
  if ((entry.flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagEncryptedDirectory)) != 0)
    return fail("the zip member is encrypted");
  if (entry.method != kMethodStored && entry.method != kMethodDeflate) {
    return fail("the zip member is compressed by method " + std::to_string(entry.method) +
                "; only stored and deflate are read");
  }
  std::uint8_t local[kLocalHeaderSize];
  if (!source.read(entry.local_offset, local) || read_le32(local) != kLocalSignature)
    return fail("the zip member's local header is missing");
  if ((read_le16(local, 6) & kFlagDescriptor) == 0) {
    // An escaped local size is accepted as it is, without looking into the local zip64 field; the
    // directory's value is the one used.
    auto agrees = [](std::uint64_t local_value, std::uint64_t central) {
      return local_value == k32Escape || local_value == central;
    };
    if (read_le32(local, 14) != entry.crc || !agrees(read_le32(local, 18), entry.compressed) ||
        !agrees(read_le32(local, 22), entry.uncompressed)) {
      return fail("the zip member's local header disagrees with the central directory");
    }
  }
  // The local header's own name and extra lengths are used because its extra field may differ in
  // length from the central record's. Taking the directory's lengths could start the data at the
  // wrong byte.
  std::uint64_t data_start = entry.local_offset + kLocalHeaderSize + read_le16(local, 26) +
                             read_le16(local, 28);
  std::uint64_t size = source.known_size().value_or(0);
  if (data_start > size || size - data_start < entry.compressed)
    return fail(ImageReason::kCutShort, "the zip member's data is cut short");
  // Stored data isn't transformed, so both lengths must be equal. decode_to goes by the compressed
  // length and finish by the uncompressed one.
  if (entry.method == kMethodStored && entry.compressed != entry.uncompressed)
    return fail("the zip member's lengths disagree");
  return std::unique_ptr<FormBytes>(std::make_unique<ZipMemberBytes>(
      source, entry, data_start, (read_le16(local, 6) & kFlagDescriptor) != 0));
}

// Builds a new file in which one member has new data and the rest keep their bytes, moved as
// needed. zip must be the directory read from this very file, as its offsets index into it, and
// index must be a valid entry.
std::vector<std::uint8_t> replace_zip_member(std::span<const std::uint8_t> file,
                                             const ZipDirectory& zip, std::size_t index,
                                             std::span<const std::uint8_t> data) {
  const ZipEntry& replaced = zip.entries[index];
  // The mask drops the descriptor bit, among others, because the new local header states the CRC
  // and sizes itself and no descriptor is written.
  NewMember member = new_member(
      static_cast<std::uint16_t>(replaced.flags & (kFlagUtf8 | 0x0006)),
      replaced.method == kMethodStored ? kMethodStored : kMethodDeflate, data);
  std::vector<std::size_t> order(zip.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Data is copied in file order, while the central records below keep directory order. Offsets
  // are therefore stored by entry index and not by position in this ordering.
  std::ranges::stable_sort(order, {}, [&](std::size_t i) { return zip.entries[i].local_offset; });

  std::vector<std::uint8_t> out;
  std::uint64_t first = order.empty() ? zip.central_start : zip.entries[order[0]].local_offset;
  // Everything before the first member, such as a self-extractor's program, is carried over
  // unchanged.
  out.insert(out.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(first));
  std::vector<std::uint64_t> offsets(zip.entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ZipEntry& entry = zip.entries[order[k]];
    // A kept member's range runs to the next member's start, so its descriptor and any gap behind
    // it are copied too. For the replaced member that same range is left out, which removes its
    // old descriptor.
    std::uint64_t end = k + 1 < order.size() ? zip.entries[order[k + 1]].local_offset
                                             : zip.central_start;
    // Stored offsets keep the original convention. With a displacement of 100, a member now at 700
    // is recorded as 600, and reading the result adds the 100 back.
    offsets[order[k]] = out.size() - zip.displacement;
    if (order[k] == index) {
      std::uint8_t local[kLocalHeaderSize];
      std::memcpy(local, file.data() + entry.local_offset, kLocalHeaderSize);
      std::size_t name_size = read_le16(local, 26);
      // The name is taken from the old local header, not from the directory, and the old local
      // extra field is left behind.
      put_local_record(out, member, file.subspan(entry.local_offset + kLocalHeaderSize, name_size));
    } else {
      out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(entry.local_offset),
                 file.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  std::uint64_t central_start = out.size();
  for (std::size_t i = 0; i < zip.entries.size(); ++i) {
    const ZipEntry& entry = zip.entries[i];
    std::vector<std::uint8_t> record(zip.central.begin() + static_cast<std::ptrdiff_t>(entry.record),
                                     zip.central.begin() +
                                         static_cast<std::ptrdiff_t>(entry.record + entry.record_size));
    if (i == index) {
      // Its own fields new, its zip64 field (no image needs one) and its old times dropped, the
      // rest kept.
      std::size_t n = read_le16(record, 28), m = read_le16(record, 30), k = read_le16(record, 32);
      std::vector<std::uint8_t> extra;
      for (std::size_t at = kCentralHeaderSize + n; at + 4 <= kCentralHeaderSize + n + m;) {
        std::size_t size = read_le16(record, at + 2);
        // A field that claims to run past the extra area is cut at its end, so the copy never
        // reaches into the record's comment.
        std::size_t next = std::min(at + 4 + size, kCentralHeaderSize + n + m);
        std::uint16_t id = read_le16(record, at);
        if (id != kZip64ExtraId && id != kExtendedTimeId && id != kNtfsTimeId)
          extra.insert(extra.end(), record.begin() + static_cast<std::ptrdiff_t>(at),
                       record.begin() + static_cast<std::ptrdiff_t>(next));
        at = next;
      }
      std::vector<std::uint8_t> fresh(record.begin(), record.begin() +
                                                          static_cast<std::ptrdiff_t>(kCentralHeaderSize + n));
      fresh.insert(fresh.end(), extra.begin(), extra.end());
      fresh.insert(fresh.end(), record.begin() + static_cast<std::ptrdiff_t>(kCentralHeaderSize + n + m),
                   record.begin() + static_cast<std::ptrdiff_t>(kCentralHeaderSize + n + m + k));
      // The bytes not rewritten here, such as the attributes and the name and comment lengths,
      // stay as they were. Both sizes and the offset must be rewritten along with the dropped
      // zip64 field, or an escape left in them would point at nothing.
      write_le16(fresh, 6, kVersionNeeded);
      write_le16(fresh, 8, member.flags);
      write_le16(fresh, 10, member.method);
      write_le16(fresh, 12, member.time);
      write_le16(fresh, 14, member.date);
      write_le32(fresh, 16, member.crc);
      write_le32(fresh, 20, member.data.size());
      write_le32(fresh, 24, member.uncompressed);
      write_le16(fresh, 30, extra.size());
      write_le16(fresh, 34, 0);
      write_le32(fresh, 42, offsets[i]);
      record = std::move(fresh);
    } else {
      Zip64Places places = zip64_places(record);
      // When the offset is escaped, the 8-byte value is updated and the 32-bit field must keep its
      // escape, otherwise readers would ignore the zip64 value.
      if (places.offset) write_le64(record, places.offset, offsets[i]);
      else if (offsets[i] < k32Escape) write_le32(record, 42, offsets[i]);
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  // The new directory is followed directly by the end record, so the gap that prefix_not_counted
  // measures on the next read equals the displacement passed here.
  put_end_records(out, zip.entries.size(), central_start, zip.comment, zip.displacement);
  out.insert(out.end(), zip.trailing.begin(), zip.trailing.end());
  return out;
}

std::vector<std::uint8_t> new_zip(const std::string& name, std::span<const std::uint8_t> data) {
  return new_zip({NewZipMember{name, std::vector<std::uint8_t>(data.begin(), data.end()), true}});
}

// Writes all local records first and then the directory, keeping the NewMembers and offsets in
// between because each central record repeats them. An empty list gives a bare 22-byte end record,
// which starts_zip accepts.
std::vector<std::uint8_t> new_zip(const std::vector<NewZipMember>& members) {
  std::vector<std::uint8_t> out;
  std::vector<NewMember> written;
  std::vector<std::uint64_t> offsets;
  for (const NewZipMember& one : members) {
    // A name with bytes outside ASCII gets the UTF-8 flag, so callers must pass names in UTF-8.
    // The cast matters because a plain char may be signed, and such bytes would then compare as
    // less than 128.
    bool ascii = std::ranges::all_of(one.name, [](char c) { return static_cast<unsigned char>(c) < 128; });
    written.push_back(new_member(ascii ? 0 : kFlagUtf8, one.deflate ? kMethodDeflate : kMethodStored,
                                 one.data));
    offsets.push_back(out.size());
    put_local_record(out, written.back(), std::span(reinterpret_cast<const std::uint8_t*>(one.name.data()),
                                                    one.name.size()));
  }
  std::uint64_t central_start = out.size();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const NewMember& member = written[i];
    const std::string& name = members[i].name;
    append_le32(out, kCentralSignature);
    append_le16(out, kVersionNeeded);  // made by: the same version, FAT attributes
    put_member_fields(out, member, name.size());
    append_le16(out, 0);  // comment
    append_le16(out, 0);  // disk
    append_le16(out, 0);  // internal attributes
    append_le32(out, 0);  // external attributes
    append_le32(out, offsets[i]);
    for (char c : name) out.push_back(static_cast<std::uint8_t>(c));
  }
  put_end_records(out, members.size(), central_start, {});
  return out;
}
