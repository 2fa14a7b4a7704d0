// Reading ImageDisk tracks, writing changed sectors back, and new files.
#include "image/form_imd.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char kSignature[] = "IMD ";
constexpr std::size_t kSignatureSize = 4;
constexpr char kNewHeader[] = "IMD dskutil\r\n";
constexpr std::uint8_t kEndOfComment = 0x1A;

constexpr std::size_t kTrackHeaderSize = 5;
constexpr std::uint8_t kMostMode = 5;
constexpr std::uint8_t kLeastMfmMode = 3;
constexpr std::uint8_t kMfm250 = 5;
constexpr std::uint8_t kCylinderMap = 0x80;
constexpr std::uint8_t kHeadMap = 0x40;
constexpr std::uint8_t kSizeTable = 0xFF;
constexpr std::uint8_t kMostSizeCode = 6;
constexpr std::uint8_t kSizeCode512 = 2;
constexpr std::uint8_t kMostType = 8;
constexpr std::uint8_t kNormal = 1;
constexpr std::uint8_t kNormalFilled = 2;
// Of a type t above 0, the bits of t - 1.
constexpr int kCompressedBit = 1;
constexpr int kDeletedBit = 2;
constexpr int kErrorBit = 4;

// Where a sector's data record lies in the file.
struct Record {
  std::size_t at = 0;
  std::size_t size = 0;
};

std::vector<std::uint8_t> new_record(std::span<const std::uint8_t> data) {
  bool filled = std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
  if (filled) return {kNormalFilled, data[0]};
  std::vector<std::uint8_t> record = {kNormal};
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

class ImdFile : public TrackFile {
 public:
  Status read(std::span<const std::uint8_t> bytes);
  Result<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t, kImageSize> image) const override;

 private:
  Status read_track(std::size_t& at, std::size_t& decoded);
  std::span<const std::uint8_t> bytes_;
  std::vector<FileTrack> tracks_;
  std::vector<std::vector<Record>> records_;  // by track, by sector
};

Status ImdFile::read(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  auto end = std::find(bytes.begin(), bytes.end(), kEndOfComment);
  if (end == bytes.end()) return fail("the ImageDisk header does not end (no byte 0x1A)");
  std::size_t at = static_cast<std::size_t>(end - bytes.begin()) + 1;
  std::size_t decoded = 0;
  while (at < bytes.size())
    if (Status track = read_track(at, decoded); !track) return track;
  Result<PlacedTracks> placed = place_tracks(tracks_, "ImageDisk");
  if (!placed) return std::move(placed).failure();
  placed_ = std::move(*placed);
  return {};
}

Status ImdFile::read_track(std::size_t& at, std::size_t& decoded) {
  auto cut_short = [] { return fail("an ImageDisk track record is cut short"); };
  auto has = [&](std::size_t count) { return bytes_.size() - at >= count; };
  if (!has(kTrackHeaderSize)) return cut_short();
  const std::uint8_t* header = &bytes_[at];
  std::uint8_t mode = header[0], head = header[2], size_code = header[4];
  std::size_t count = header[3];
  if (mode > kMostMode)
    return fail("an ImageDisk track of mode " + std::to_string(mode) + ", where modes run 0 to 5");
  if (size_code > kMostSizeCode && size_code != kSizeTable)
    return fail("an ImageDisk track of size code " + std::to_string(size_code) + ", where codes run 0 to 6");
  at += kTrackHeaderSize;
  FileTrack track;
  track.cylinder = header[1];
  track.side = head & 1;
  track.odd = mode < kLeastMfmMode;
  std::size_t maps = 1 + ((head & kCylinderMap) ? 1 : 0) + ((head & kHeadMap) ? 1 : 0);
  if (!has(count * maps + (size_code == kSizeTable ? 2 * count : 0))) return cut_short();
  const std::uint8_t* ids = &bytes_[at];
  const std::uint8_t* cylinders = (head & kCylinderMap) ? ids + count : nullptr;
  const std::uint8_t* heads = (head & kHeadMap) ? ids + count * (cylinders ? 2 : 1) : nullptr;
  const std::uint8_t* sizes = size_code == kSizeTable ? ids + count * maps : nullptr;
  at += count * maps + (sizes ? 2 * count : 0);
  std::vector<Record> records;
  for (std::size_t i = 0; i < count; ++i) {
    TrackSector sector;
    sector.id = ids[i];
    sector.cylinder = cylinders ? cylinders[i] : track.cylinder;
    sector.head = heads ? heads[i] : track.side;
    sector.size = sizes ? std::size_t{sizes[2 * i]} | std::size_t{sizes[2 * i + 1]} << 8
                        : std::size_t{128} << size_code;
    if (!has(1)) return cut_short();
    Record record{at, 1};
    std::uint8_t type = bytes_[at];
    if (type > kMostType)
      return fail("an ImageDisk sector record of type " + std::to_string(type) + ", where types run 0 to 8");
    sector.has_data = type != 0;
    if (sector.has_data) {
      int bits = type - 1;
      bool filled = (bits & kCompressedBit) != 0;
      record.size = 1 + (filled ? 1 : sector.size);
      if (!has(record.size)) return cut_short();
      decoded += sector.size;
      if (decoded > kMostTrackFileBytes) return fail("the ImageDisk sectors hold more than 16 MiB");
      if (filled) sector.data.assign(sector.size, bytes_[at + 1]);
      else sector.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at + 1),
                              bytes_.begin() + static_cast<std::ptrdiff_t>(at + 1 + sector.size));
      sector.deleted = (bits & kDeletedBit) != 0;
      sector.bad_crc = (bits & kErrorBit) != 0;
    }
    at += record.size;
    track.sectors.push_back(std::move(sector));
    records.push_back(record);
  }
  tracks_.push_back(std::move(track));
  records_.push_back(std::move(records));
  return {};
}

Result<std::vector<std::uint8_t>> ImdFile::encode(std::span<const std::uint8_t, kImageSize> image) const {
  std::vector<std::size_t> changed = changed_sectors(placed_, image);
  if (changed.empty()) return std::vector<std::uint8_t>(bytes_.begin(), bytes_.end());
  std::vector<std::pair<std::size_t, std::size_t>> order;  // record position, sector index
  for (std::size_t index : changed) {
    PlacedTracks::Source source = placed_.sources[index];
    order.push_back({records_[static_cast<std::size_t>(source.track)][static_cast<std::size_t>(source.sector)].at, index});
  }
  std::ranges::sort(order);
  std::vector<std::uint8_t> file;
  file.reserve(bytes_.size() + changed.size() * kSectorSize);
  std::size_t copied = 0;
  for (const auto& [at, index] : order) {
    PlacedTracks::Source source = placed_.sources[index];
    const Record& record = records_[static_cast<std::size_t>(source.track)][static_cast<std::size_t>(source.sector)];
    file.insert(file.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(copied),
                bytes_.begin() + static_cast<std::ptrdiff_t>(record.at));
    std::vector<std::uint8_t> fresh = new_record(image.subspan(index * kSectorSize, kSectorSize));
    file.insert(file.end(), fresh.begin(), fresh.end());
    copied = record.at + record.size;
  }
  file.insert(file.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(copied), bytes_.end());
  return file;
}

}  // namespace

bool starts_imd(std::span<const std::uint8_t> first_bytes) {
  return first_bytes.size() >= kSignatureSize &&
         std::memcmp(first_bytes.data(), kSignature, kSignatureSize) == 0;
}

Result<std::unique_ptr<TrackFile>> read_imd(std::span<const std::uint8_t> bytes) {
  auto file = std::make_unique<ImdFile>();
  if (Status read = file->read(bytes); !read) return std::move(read).failure();
  return std::unique_ptr<TrackFile>(std::move(file));
}

std::vector<std::uint8_t> new_imd(std::span<const std::uint8_t, kImageSize> image) {
  std::vector<std::uint8_t> file(kNewHeader, kNewHeader + sizeof kNewHeader - 1);
  // At most every sector a whole record (a type byte and its bytes): one block for the file,
  // not one for each step it grows by.
  file.reserve(file.size() + 1 + std::size_t{kCylinders} * kSides *
                                     (5 + std::size_t{kSectorsPerTrack} * (2 + kSectorSize)));
  file.push_back(kEndOfComment);
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder) {
    for (int side = 0; side < kSides; ++side) {
      file.insert(file.end(), {kMfm250, static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(side),
                               kSectorsPerTrack, kSizeCode512});
      for (int position = 0; position < kSectorsPerTrack; ++position)
        file.push_back(static_cast<std::uint8_t>(skewed_id(cylinder, position)));
      for (int position = 0; position < kSectorsPerTrack; ++position) {
        int id = skewed_id(cylinder, position);
        std::vector<std::uint8_t> record =
            new_record(image.subspan(sector_index(cylinder, side, id) * kSectorSize, kSectorSize));
        file.insert(file.end(), record.begin(), record.end());
      }
    }
  }
  return file;
}
