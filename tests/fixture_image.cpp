// The fixture image builder.
#include "tests/fixture_image.h"

#include <algorithm>
#include <random>
#include <stdexcept>

// Builds a disk image in memory by writing directory entries, sector maps and linked sectors
// straight into its bytes. A caller sets the disk's own fields, adds files over sectors it chose,
// often with data_sectors, and then takes a copy with bytes or writes it out with save. The random
// builder drives the same calls from a seed and then overwrites fields that do not affect where a
// file lies. Its order matters: the disk kind comes first, because the directory's size, and with
// it the free sectors and slots, is read from it.
FixtureImage::FixtureImage() {
  if (!allocate_image(disk_)) throw std::runtime_error("no memory for an image");
  disk_.loaded = true;
}

// The default constructor runs first, so the image is allocated and marked loaded before the bytes
// are copied in.
FixtureImage::FixtureImage(const Bytes& bytes) : FixtureImage() {
  if (bytes.size() != kImageSize) throw std::invalid_argument("not the size of an image");
  std::ranges::copy(bytes, image_bytes(disk_).begin());
}

// The disk's own fields lie in the first directory slot, at the start of the image, so an offset
// within an entry serves here as an offset into the whole image.
FixtureImage& FixtureImage::set_kind(std::uint8_t kind) {
  disk_.bytes[kEntryKind] = kind;
  return *this;
}

FixtureImage& FixtureImage::set_disk_name(const std::string& name) {
  std::copy_n(name.begin(), std::min(name.size(), kDiskNameSize), &disk_.bytes[kEntryDiskName]);
  return *this;
}

// The name is cut or padded with spaces to its field, and the length is split into whole pages and
// a remainder. Other fields of the slot, its sector map included, keep what they held.
FixtureImage& FixtureImage::add_entry(int index, std::uint8_t status, const std::string& name,
                                      int sector_count, std::uint32_t length) {
  DirectoryEntry entry = slot(index);
  entry[kEntryStatus] = status;
  for (std::size_t i = 0; i < kEntryNameSize; ++i)
    entry[kEntryName + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  set_entry_sector_count(entry, sector_count);
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
  return *this;
}

// The order of the sectors becomes the order of the chain, and any beyond the needed count are
// ignored. The count is checked before anything is written, so a throw leaves the image unchanged.
// Sectors already used by another file are overwritten without notice.
FixtureImage& FixtureImage::add_file(int index, const std::string& name, const Bytes& data,
                                     const SectorList& sectors, std::uint8_t status) {
  std::size_t count = file_sector_count(data.size());
  if (sectors.size() < count) throw std::invalid_argument("not enough sectors for the file");
  add_entry(index, status, name, static_cast<int>(count), static_cast<std::uint32_t>(data.size()));
  DirectoryEntry entry = slot(index);
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(sectors[0].first);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sectors[0].second);
  entry[kEntryStartPage] = 1;
  write_le16(entry, kEntryStartOffset, 32768);
  entry[kEntryExecutePage] = 255;
  write_le16(entry, kEntryExecuteOffset, 0xFFFF);

  std::size_t done = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto [track, sector] = sectors[i];
    std::span<std::uint8_t> bytes = sector_bytes(disk_, track, sector);
    // The header takes the front of the first sector, leaving less room for data there. With a
    // 9-byte header and 510 data bytes a sector, a file of 1000 bytes is split into 501 and 499.
    std::size_t start = i == 0 ? kHeaderSize : 0;
    if (i == 0) {
      bytes[kHeaderType] = status;
      write_le16(bytes, kHeaderLengthRemainder, static_cast<std::uint16_t>(data.size() % kPageSize));
      write_le16(bytes, kHeaderStartOffset, 32768);
      bytes[kHeaderLengthPages] = static_cast<std::uint8_t>(data.size() / kPageSize);
      bytes[kHeaderStartPage] = 1;
    }
    std::size_t take = std::min(data.size() - done, kSectorDataSize - start);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), take, bytes.begin() + static_cast<std::ptrdiff_t>(start));
    done += take;
    bool last = i + 1 == count;
    // Each sector ends with the track and sector of the next; 0 and 0 end the chain.
    bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
    bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    if (std::optional<int> position = map_position(track, sector))
      map_set(entry_map(entry), *position);
  }
  return *this;
}

SectorList FixtureImage::data_sectors(std::size_t count, std::size_t skip) {
  SectorList sectors;
  MapWalk walk;
  for (std::size_t i = 0; i < skip; ++i) map_walk(walk);
  for (std::size_t i = 0; i < count; ++i) {
    sectors.emplace_back(walk.track, walk.sector);
    map_walk(walk);
  }
  return sectors;
}

Bytes FixtureImage::bytes() const {
  std::span<const std::uint8_t> all = image_bytes(disk_);
  return Bytes(all.begin(), all.end());
}

void FixtureImage::save(const std::string& path) const { write_file(path, bytes()); }

// The bytes must fit between the offset and the entry's end; nothing here checks that.
void set_entry_bytes(FixtureImage& image, int index, std::size_t offset, const Bytes& bytes) {
  std::ranges::copy(bytes, image.slot(index).begin() + static_cast<std::ptrdiff_t>(offset));
}

namespace {

// The map positions a file may take on a directory of `tracks` tracks, shuffled.
std::vector<int> shuffled_data_positions(int tracks, std::mt19937& random) {
  std::vector<int> positions;
  // Tracks beyond the base directory take ten map positions each, except that position 0 stays
  // available. With 6 tracks over a base of 4, positions 1 to 19 are left out; with 4 tracks none
  // are.
  int reserved_end = tracks > kBaseDirectoryTracks ? (tracks - kBaseDirectoryTracks) * 10 : 1;
  for (int position = 0; position < kMapPositions; ++position)
    if (position == 0 || position >= reserved_end) positions.push_back(position);
  std::ranges::shuffle(positions, random);
  return positions;
}

// Walks from the first data sector for each position and keeps the given order, so shuffled
// positions become a scattered chain. A position the walk never reaches would keep the loop
// running.
SectorList sectors_of(const std::vector<int>& positions) {
  SectorList sectors;
  for (int position : positions) {
    MapWalk walk;
    while (walk_position(walk) != position) map_walk(walk);
    sectors.emplace_back(walk.track, walk.sector);
  }
  return sectors;
}

}  // namespace

// Every choice comes from one generator, so adding, removing or reordering a draw changes the rest
// of the image for the same seed. The distributions and the shuffle may also differ between
// standard libraries.
FixtureImage random_filled_image(std::uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto some = [&](std::size_t size) {
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(pick(0, 255));
    return bytes;
  };
  FixtureImage image;
  bool samdos = pick(0, 2) == 0;
  if (samdos) {
    image.set_kind(kSamdosKind);
    set_entry_bytes(image, 0, kEntryDiskName, some(kDiskNameSize));
  } else {
    image.set_kind(static_cast<std::uint8_t>(pick(0, 4)));
    std::string label;
    for (int i = pick(1, 10); i > 0; --i) label.push_back(static_cast<char>(pick(33, 126)));
    image.set_disk_name(label);
  }
  // The last byte is left out because it holds the kind set above, from which the number of
  // directory tracks is read next.
  set_entry_bytes(image, 0, kEntrySystemArea, some(kSystemAreaSize - 1));

  int tracks = directory_tracks(image.disk());
  std::vector<int> positions = shuffled_data_positions(tracks, random);
  std::size_t next_position = 0;
  // 85 files need more than the 80 slots of the base directory, so this is tried only on a larger
  // one.
  bool many = tracks > kBaseDirectoryTracks && pick(0, 2) == 0;
  int files = many ? 85 : pick(0, 14);
  const std::uint8_t types[] = {16, 17, 18, 19, 20, 21, 14, 40, 1, 4, 7, 13};
  const std::string odd = std::string("ABCxyz%\\/ .~*") + '\x01' + '\x7f' + '\xff';
  int index = 0;
  for (int file = 0; file < files && index < slot_count(image.disk()); ++index) {
    if (is_data_sector_slot(image.disk(), index)) continue;
    std::string name;
    for (int i = pick(1, 6); i > 0; --i) name.push_back(odd[static_cast<std::size_t>(pick(0, static_cast<int>(odd.size()) - 1))]);
    // The letters contain no digits, so the number at the end makes each name different. Six
    // characters and a number up to 84 come to 8, within the 10 of the field.
    name = name.substr(0, 7) + std::to_string(file);
    if (index > 0 && pick(0, 5) == 0) {  // an erased entry: its map cleared, the rest left
      image.add_entry(index, kStatusFree, "ERASED" + std::to_string(index), 0, 0);
      set_entry_bytes(image, index, kEntryKeptStart, some(kEntryKeptSize));
      // The slot is used up but no file is counted, so the loop still aims for the full number of
      // files while slots last.
      continue;
    }
    Bytes data = some(static_cast<std::size_t>(pick(0, many ? 700 : 2600)));
    std::size_t count = file_sector_count(data.size());
    // Stops before the slot is touched once the shuffled sectors run short. Taking them in
    // successive runs keeps two files from sharing a sector.
    if (next_position + count > positions.size()) break;
    std::vector<int> taken(positions.begin() + static_cast<std::ptrdiff_t>(next_position),
                           positions.begin() + static_cast<std::ptrdiff_t>(next_position + count));
    next_position += count;
    std::uint8_t type = types[static_cast<std::size_t>(pick(0, std::size(types) - 1))];
    std::uint8_t status = type;
    if (pick(0, 3) == 0) status |= kStatusHidden;
    if (pick(0, 3) == 0) status |= kStatusProtected;
    image.add_file(index, name, data, sectors_of(taken), status);
    ++file;

    DirectoryEntry entry = image.slot(index);
    std::span<std::uint8_t> header = sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector]);
    // add_file put the whole status in the header, hidden and protected bits included; half the
    // time it is replaced by the bare type.
    if (pick(0, 1) == 0) header[kHeaderType] = type;
    header[5] = static_cast<std::uint8_t>(pick(0, 255));
    header[6] = static_cast<std::uint8_t>(pick(0, 255));
    // Bytes 210 to 235: those of the first slot are the disk's.
    if (index != 0) set_entry_bytes(image, index, kEntryKeptStart, some(kDiskNameSize));
    set_entry_bytes(image, index, kEntryFlags, some(kEntryStartPage - kEntryFlags));
    if (pick(0, 2) == 0) {  // start bytes as they come, the header saying the same
      set_entry_bytes(image, index, kEntryStartPage, some(3));
      header[kHeaderStartPage] = entry[kEntryStartPage];
      header[kHeaderStartOffset] = entry[kEntryStartOffset];
      header[kHeaderStartOffset + 1] = entry[kEntryStartOffset + 1];
    }
    switch (pick(0, 3)) {
      case 0: break;  // no execute address or autorun line
      case 1: set_entry_bytes(image, index, kEntryExecutePage, some(3)); break;
      default:
        // Two draws in four come here. The offset stops at 65534, so it cannot equal the 0xFFFF
        // that add_file writes for no address.
        entry[kEntryExecutePage] = static_cast<std::uint8_t>(pick(0, 31));
        write_le16(entry, kEntryExecuteOffset, static_cast<std::uint16_t>(pick(0, 65534)));
    }
    if (pick(0, 2) == 0) {
      set_entry_bytes(image, index, kEntryDate, some(5));
    } else {
      // Each field is in range by itself, but the day is not matched to the month, so 31 February
      // can still occur.
      set_entry_bytes(image, index, kEntryDate,
                      {static_cast<std::uint8_t>(pick(1, 31)), static_cast<std::uint8_t>(pick(1, 12)),
                       static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 23)),
                       static_cast<std::uint8_t>(pick(0, 59))});
    }
    // The first slot's area belongs to the disk and was filled above; writing it again here would
    // change the kind, and so the directory's size, after files were placed.
    if (index != 0) set_entry_bytes(image, index, kEntrySystemArea, some(kSystemAreaSize));
  }
  return image;
}
