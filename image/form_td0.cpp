// Reading Teledisk tracks, writing changed sectors back, and new files.
#include "image/form_td0.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "image/td0_compression.h"
#include "image/track_crc.h"

namespace {

// Turns a Teledisk file into tracks of decoded sectors, and writes it back with new data in the
// changed sectors. read_td0 fills a Td0File, which expands a packed body, walks it once and hands
// the tracks to place_tracks; during the walk it notes where each sector header and data block
// lies. encode uses those positions to splice new check bytes and blocks into a copy of the old
// body. The object views the caller's bytes without copying them, so they must outlive it. new_td0
// builds a whole file with the same block writer.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kSequenceAt = 2;
constexpr std::size_t kCheckAt = 3;
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kRateAt = 5;
constexpr std::size_t kDriveAt = 6;
constexpr std::size_t kSteppingAt = 7;
constexpr std::size_t kAllocationAt = 8;
constexpr std::size_t kSidesAt = 9;
constexpr std::size_t kHeaderCrcAt = 10;
constexpr std::uint8_t kFmRate = 0x80;
constexpr std::uint8_t kHasComment = 0x80;

constexpr std::size_t kCommentHeaderSize = 10;
constexpr std::size_t kTrackHeaderSize = 4;
constexpr std::uint8_t kEndOfTracks = 0xFF;
constexpr std::uint8_t kFmHead = 0x80;
constexpr std::size_t kSectorHeaderSize = 6;
constexpr std::uint8_t kDuplicate = 0x01;
constexpr std::uint8_t kCrcError = 0x02;
constexpr std::uint8_t kDeleted = 0x04;
constexpr std::uint8_t kNotAllocated = 0x10;
constexpr std::uint8_t kNoData = 0x20;
constexpr std::uint8_t kNoId = 0x40;
constexpr std::uint8_t kLeastNoDataSize = 8;  // a size code this large has no data block
constexpr int kMostPatternPower = 13;        // 8192 bytes, the largest sector

constexpr std::uint8_t kMethodRaw = 0;
constexpr std::uint8_t kMethodPairs = 1;
constexpr std::uint8_t kMethodRuns = 2;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put_le16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The low byte of the 16-bit CRC. It serves the data of a sector and also the first three bytes of
// a track header.
std::uint8_t data_check(std::span<const std::uint8_t> data) {
  return static_cast<std::uint8_t>(teledisk_crc(data) & 0xFF);
}

std::string sector_words(int cylinder, int head, int id) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head) + " sector " +
         std::to_string(id);
}

// A data block for sector data: two-byte pattern runs when the whole sector is one, raw bytes
// otherwise.
std::vector<std::uint8_t> new_block(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> block;
  // The repeat count is a 16-bit field, so data of more than 65535 pairs cannot be written as one
  // run.
  bool pairs = data.size() >= 2 && data.size() % 2 == 0 && data.size() / 2 <= 0xFFFF;
  // Each byte must equal the one two before it, which holds just when the first pair repeats to
  // the end.
  for (std::size_t i = 2; pairs && i < data.size(); ++i) pairs = data[i] == data[i - 2];
  if (pairs) {
    // The length leaves out its own two bytes: 1 for the method, 2 for the count and 2 for the
    // pair. A sector of 512 equal bytes becomes 7 bytes, with a count of 256.
    put_le16(block, 5);
    block.push_back(kMethodPairs);
    put_le16(block, data.size() / 2);
    block.push_back(data[0]);
    block.push_back(data[1]);
  } else {
    // The method byte is counted, so a raw 512-byte sector gives 513.
    put_le16(block, data.size() + 1);
    block.push_back(kMethodRaw);
    block.insert(block.end(), data.begin(), data.end());
  }
  return block;
}

// Where a sector record lies in the body, and what it holds.
struct SectorRecord {
  // Positions count from the start of body_, so in a packed file they refer to the expanded bytes.
  std::size_t at = 0;           // its header
  std::size_t block_at = 0;     // its data block, when it has one
  std::size_t block_size = 0;   // 0: none
};

// The body as the reader walks it: bytes after the header, expanded when packed.
class Body {
 public:
  explicit Body(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Compares by subtraction, so that a large count cannot overflow a sum; at_ is tested first
  // because the difference would wrap.
  bool has(std::size_t count) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= count; }
  std::size_t at() const { return at_; }
  // The caller must have asked has(count) first: nothing is checked here, and subspan past the end
  // is undefined.
  std::span<const std::uint8_t> take(std::size_t count) {
    auto part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// encode depends on a successful read: it indexes records_ with the track and sector numbers kept
// in placed_.sources. So records_ must stay parallel to tracks_, with one record for each sector
// in the same order, even for a sector without data.
class Td0File : public TrackFile {
 public:
  Status read(std::span<const std::uint8_t> bytes);
  Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t, kImageSize> image) const override;

 private:
  Status read_tracks(Body& body, bool fm);
  std::span<const std::uint8_t> bytes_;
  bool packed_ = false;
  // Owns what body_ views in a packed file, so it must not change once body_ is set.
  std::vector<std::uint8_t> expanded_;
  std::span<const std::uint8_t> body_;  // the file after its header, or expanded_
  std::size_t end_at_ = 0;              // the end marker, in body_
  std::vector<FileTrack> tracks_;
  std::vector<std::vector<SectorRecord>> records_;  // by track, by sector
};

Status Td0File::read(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  if (bytes.size() < kHeaderSize) return fail("the Teledisk header is cut short");
  if (bytes[kSequenceAt] != 0)
    return fail("a Teledisk image that is part " + std::to_string(bytes[kSequenceAt] + 1) +
                " of a set of files, where this reads an image in one file");
  // The signature's first letter alone tells a packed body. The rest of the signature and the
  // header's check are tested in starts_td0, not here.
  packed_ = bytes[0] == 't';
  body_ = bytes.subspan(kHeaderSize);
  if (packed_) {
    Result<std::vector<std::uint8_t>> expanded = td0_expand(body_, kMostTrackFileBytes);
    if (!expanded) return std::move(expanded).failure();
    expanded_ = std::move(*expanded);
    body_ = expanded_;
  }
  Body body(body_);
  if (bytes[kSteppingAt] & kHasComment) {
    if (!body.has(kCommentHeaderSize)) return fail("the Teledisk comment is cut short");
    std::span<const std::uint8_t> header = body.take(kCommentHeaderSize);
    std::size_t length = le16(&header[2]);
    if (!body.has(length)) return fail("the Teledisk comment is cut short");
    // The comment's check covers its header from byte 2 on and then the text, so the two are
    // joined before the CRC is taken.
    std::vector<std::uint8_t> checked(header.begin() + 2, header.end());
    std::span<const std::uint8_t> text = body.take(length);
    checked.insert(checked.end(), text.begin(), text.end());
    if (teledisk_crc(checked) != le16(&header[0])) return fail("the Teledisk comment fails its check");
  }
  if (Status tracks = read_tracks(body, (bytes[kRateAt] & kFmRate) != 0); !tracks) return tracks;
  Result<PlacedTracks> placed = place_tracks(tracks_, "Teledisk");
  if (!placed) return std::move(placed).failure();
  placed_ = std::move(*placed);
  return {};
}

// Walks the body until a track header with a sector count of 0xFF, the one way to succeed: bytes
// that run out earlier are a failure. With `fm` set every track is marked odd.
Status Td0File::read_tracks(Body& body, bool fm) {
  // Summed over all tracks, because the file's length does not bound it: a 7-byte block can stand
  // for a sector of 8192 bytes.
  std::size_t decoded = 0;
  for (;;) {
    if (!body.has(kTrackHeaderSize)) return fail("the Teledisk data is cut short before its end");
    // Taken before the header is consumed, so that end_at_ points at the marker's first byte;
    // encode adds the marker's four bytes itself.
    std::size_t track_at = body.at();
    std::span<const std::uint8_t> header = body.take(kTrackHeaderSize);
    if (header[0] == kEndOfTracks) {
      end_at_ = track_at;
      return {};
    }
    FileTrack track;
    track.cylinder = header[1];
    // The head byte carries two things: bit 0 is the side and bit 7 marks FM.
    track.side = header[2] & 1;
    track.odd = fm || (header[2] & kFmHead) != 0;
    // A check byte of 0 is accepted without comparison.
    if (header[3] != 0 && header[3] != data_check(header.first(3)))
      return fail("the Teledisk header of cylinder " + std::to_string(header[1]) + " head " +
                  std::to_string(header[2]) + " fails its check");
    std::vector<SectorRecord> records;
    for (int i = 0; i < header[0]; ++i) {
      if (!body.has(kSectorHeaderSize)) return fail("the Teledisk data is cut short in a sector");
      SectorRecord record;
      record.at = body.at();
      std::span<const std::uint8_t> id = body.take(kSectorHeaderSize);
      std::uint8_t flags = id[4];
      TrackSector sector;
      sector.cylinder = id[0];
      sector.head = id[1];
      sector.id = id[2];
      // Size code 2 gives 128 << 2 = 512 bytes. Codes from 8 up give 0, which also keeps the shift
      // small.
      sector.size = id[3] < kLeastNoDataSize ? std::size_t{128} << id[3] : 0;
      sector.has_data = (flags & (kNotAllocated | kNoData)) == 0 && id[3] < kLeastNoDataSize;
      sector.odd = (flags & (kDuplicate | kNoId)) != 0;
      sector.deleted = (flags & kDeleted) != 0;
      sector.bad_crc = (flags & kCrcError) != 0;
      if (sector.has_data) {
        if (!body.has(2)) return fail("the Teledisk data is cut short in a sector");
        // Peeks at the length without moving the cursor: the take below must return the block with
        // its length field, as td0_block_data expects.
        std::size_t length = le16(&body_[body.at()]);
        if (!body.has(2 + length)) return fail("the Teledisk data is cut short in a sector");
        record.block_at = body.at();
        record.block_size = 2 + length;
        // Added before the block is decoded, so the limit stops the walk before memory is spent on
        // the sector that passes it.
        decoded += sector.size;
        if (decoded > kMostTrackFileBytes) return fail("the Teledisk sectors hold more than 16 MiB");
        Result<std::vector<std::uint8_t>> data = td0_block_data(body.take(2 + length), sector.size);
        if (!data)
          return fail("the Teledisk data of " + sector_words(track.cylinder, track.side, sector.id) + " " +
                      data.failure().message);
        sector.data = std::move(*data);
        // A wrong check only marks the sector as bad, and its data is kept; a block that cannot be
        // decoded fails the whole file.
        sector.bad_crc = sector.bad_crc || data_check(sector.data) != id[5];
      }
      track.sectors.push_back(std::move(sector));
      records.push_back(record);
    }
    tracks_.push_back(std::move(track));
    records_.push_back(std::move(records));
  }
}

Result<std::vector<std::uint8_t>> Td0File::encode(std::span<const std::uint8_t, kImageSize> image) const {
  std::vector<std::size_t> changed = changed_sectors(placed_, image);
  // With no change the file's own bytes are returned, so a packed file is not packed anew.
  if (changed.empty()) return std::vector<std::uint8_t>(bytes_.begin(), bytes_.end());
  // The new blocks of the changed sectors, by where their records lie.
  std::vector<std::pair<std::size_t, std::size_t>> order;  // record position, sector index
  // The record's position comes first in the pair because it is the sort key. The copying below
  // only moves forward through body_, while sectors in image order may lie in another order in the
  // file, as they do on a skewed track.
  for (std::size_t index : changed) {
    PlacedTracks::Source source = placed_.sources[index];
    order.push_back({records_[static_cast<std::size_t>(source.track)][static_cast<std::size_t>(source.sector)].at, index});
  }
  std::ranges::sort(order);
  std::vector<std::uint8_t> body;
  body.reserve(body_.size());
  std::size_t copied = 0;
  // Appends the old bytes from `copied` up to `end`, then remembers `end`. Moving `copied` by hand
  // skips old bytes that have been replaced.
  auto copy_to = [&](std::size_t end) {
    body.insert(body.end(), body_.begin() + static_cast<std::ptrdiff_t>(copied),
                body_.begin() + static_cast<std::ptrdiff_t>(end));
    copied = end;
  };
  for (const auto& [at, index] : order) {
    PlacedTracks::Source source = placed_.sources[index];
    const SectorRecord& record = records_[static_cast<std::size_t>(source.track)][static_cast<std::size_t>(source.sector)];
    auto data = image.subspan(index * kSectorSize, kSectorSize);
    // The last byte of the sector header is the data's check. For a record at 100, bytes before
    // 105 are copied, the new check becomes byte 105, and copying resumes at 106.
    copy_to(record.at + kSectorHeaderSize - 1);
    body.push_back(data_check(data));
    copied = record.at + kSectorHeaderSize;
    copy_to(record.block_at);
    std::vector<std::uint8_t> block = new_block(data);
    body.insert(body.end(), block.begin(), block.end());
    // Skips the old block by its own size, since the new one may be longer or shorter.
    copied = record.block_at + record.block_size;
  }
  // A packed file's stream may decode past its end marker: that is left out.
  copy_to(packed_ ? end_at_ + kTrackHeaderSize : body_.size());
  // The header's check covers its first ten bytes and nothing of the body, so the old header stays
  // valid over a changed body.
  std::vector<std::uint8_t> file(bytes_.begin(), bytes_.begin() + kHeaderSize);
  if (packed_) body = td0_pack(body);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

// Needs all 12 bytes, as the check of bytes 0 to 9 is stored in bytes 10 and 11. Both letters must
// have the same case.
bool starts_td0(std::span<const std::uint8_t> first_bytes) {
  if (first_bytes.size() < kHeaderSize) return false;
  bool signature = (first_bytes[0] == 'T' && first_bytes[1] == 'D') ||
                   (first_bytes[0] == 't' && first_bytes[1] == 'd');
  return signature && teledisk_crc(first_bytes.first(kHeaderCrcAt)) == le16(&first_bytes[kHeaderCrcAt]);
}

Result<std::vector<std::uint8_t>> td0_block_data(std::span<const std::uint8_t> block, std::size_t size) {
  // The length field counts the method byte and what follows, so a whole block is two bytes longer
  // than it says.
  if (block.size() < 3 || le16(block.data()) + std::size_t{2} != block.size())
    return fail("has a data block of no method");
  std::uint8_t method = block[2];
  std::span<const std::uint8_t> in = block.subspan(3);
  std::vector<std::uint8_t> out;
  out.reserve(size);  // a sector's blocks are read by the hundred: no growing
  // Whether `more` bytes would overrun the sector. Testing more > size first keeps the subtraction
  // from wrapping.
  auto too_long = [&](std::size_t more) { return more > size || out.size() > size - more; };
  if (method == kMethodRaw) {
    if (too_long(in.size())) return fail("runs past its " + std::to_string(size) + " bytes");
    out.assign(in.begin(), in.end());
  } else if (method == kMethodPairs) {
    if (in.size() % 4 != 0) return fail("ends in the middle of a pattern");
    // Each four bytes are a 16-bit count and a pair: 00 01 E5 E5 repeats E5 E5 256 times and fills
    // 512 bytes.
    for (std::size_t i = 0; i < in.size(); i += 4) {
      std::size_t count = le16(&in[i]);
      if (too_long(2 * count)) return fail("runs past its " + std::to_string(size) + " bytes");
      for (std::size_t k = 0; k < count; ++k) {
        out.push_back(in[i + 2]);
        out.push_back(in[i + 3]);
      }
    }
  } else if (method == kMethodRuns) {
    // Each entry starts with a power and a count. With power 0, count bytes follow and are copied
    // once: 00 03 takes the next three bytes. Otherwise a pattern of 2 to that power is repeated
    // count times: 01 03 AA BB gives AA BB AA BB AA BB.
    for (std::size_t i = 0; i < in.size();) {
      if (in.size() - i < 2) return fail("ends in the middle of an entry");
      int power = in[i];
      std::size_t count = in[i + 1];
      i += 2;
      // The pattern's length is 2 to the power given (the reading of the writers seen, which
      // agrees with the other reading for the lengths of 2 and 4 that they write).
      std::size_t length = power == 0 ? count : power > kMostPatternPower ? size + 1 : std::size_t{1} << power;
      std::size_t repeats = power == 0 ? 1 : count;
      // A power above 13 was given a length of size + 1 in place of a huge shift, and this test or
      // the next refuses it.
      if (length > in.size() - i) return fail("ends in the middle of an entry");
      if (length > size || too_long(length * repeats)) return fail("runs past its " + std::to_string(size) + " bytes");
      for (std::size_t k = 0; k < repeats; ++k) out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + length));
      i += length;
    }
  } else {
    return fail("is packed by method " + std::to_string(method) + ", which this does not know");
  }
  // The branches above refuse data that runs over; this catches data that falls short, an empty
  // block included.
  if (out.size() != size) return fail("holds " + std::to_string(out.size()) + " of its " + std::to_string(size) + " bytes");
  return out;
}

Result<std::unique_ptr<TrackFile>> read_td0(std::span<const std::uint8_t> bytes) {
  auto file = std::make_unique<Td0File>();
  if (Status read = file->read(bytes); !read) return std::move(read).failure();
  return std::unique_ptr<TrackFile>(std::move(file));
}

std::vector<std::uint8_t> new_td0(std::span<const std::uint8_t, kImageSize> image) {
  std::vector<std::uint8_t> file(kHeaderSize, 0);
  // At most every sector raw (its 6-byte header and a 3-byte block header before its bytes):
  // one block for the file, not one for each step it grows by.
  file.reserve(kHeaderSize + std::size_t{kCylinders} * kSides *
                                 (4 + std::size_t{kSectorsPerTrack} * (6 + 3 + kSectorSize)) + 4);
  file[0] = 'T';
  file[1] = 'D';
  file[kCheckAt] = 0;
  file[kVersionAt] = 0x15;
  file[kRateAt] = 0;      // 250 kbit/s, MFM
  file[kDriveAt] = 3;     // 3.5 inch, 720K
  file[kSteppingAt] = 0;  // single steps, no comment
  file[kAllocationAt] = 0;
  file[kSidesAt] = kSides;
  // Computed after bytes 0 to 9 are all set, since it covers them.
  std::uint16_t crc = teledisk_crc(std::span(file).first(kHeaderCrcAt));
  file[kHeaderCrcAt] = static_cast<std::uint8_t>(crc & 0xFF);
  file[kHeaderCrcAt + 1] = static_cast<std::uint8_t>(crc >> 8);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      std::array<std::uint8_t, 3> track = {kSectorsPerTrack, static_cast<std::uint8_t>(cylinder),
                                           static_cast<std::uint8_t>(side)};
      file.insert(file.end(), track.begin(), track.end());
      file.push_back(data_check(track));
      for (int position = 0; position < kSectorsPerTrack; ++position) {
        // The ID found at this position of the track, not the position itself, selects the data,
        // so the skew changes only the order in the file.
        int id = skewed_id(cylinder, position);
        auto data = image.subspan(sector_index(cylinder, side, id) * kSectorSize, kSectorSize);
        // The ID field, then size code 2 for 512 bytes, no flags, and the data's check.
        file.insert(file.end(), {static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(side),
                                 static_cast<std::uint8_t>(id), 2, 0, data_check(data)});
        std::vector<std::uint8_t> block = new_block(data);
        file.insert(file.end(), block.begin(), block.end());
      }
    }
  }
  // With its check byte the marker is as long as a track header, which is how read_tracks takes
  // it.
  std::array<std::uint8_t, 3> end = {kEndOfTracks, kEndOfTracks, kEndOfTracks};
  file.insert(file.end(), end.begin(), end.end());
  file.push_back(data_check(end));
  return file;
}
