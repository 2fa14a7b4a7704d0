// The fixture image builder.
#include "tests/support/fixture_image.h"

#include "image/image_forms.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "fs/allocation.h"

// Builds disk images in memory for tests, from single entries and files on chosen sectors to whole
// disks filled at random. add_entry fills a directory slot; add_file and add_foreign_file build on
// it, then write the data, links and map bits. Calls such as set_link, set_map_bit, erase and
// set_entry_bytes come afterwards and alter what those wrote. Callers choose the sectors, mostly
// through data_sectors, and keep files apart by its skip count. Requests that the checks here find
// impossible end in fixture_misuse. The random builder draws from one seeded generator, so the
// order of its draws decides the image.
FixtureImage::FixtureImage() {
  if (!allocate_image(disk_)) fixture_misuse("no memory for an image");
  disk_.loaded = true;
}

// Delegates first, so the disk is allocated and loaded before the copy. The size must match
// exactly, as the copy has no bound of its own.
FixtureImage::FixtureImage(const Bytes& bytes) : FixtureImage() {
  if (bytes.size() != kImageSize) fixture_misuse("not the size of an image");
  std::ranges::copy(bytes, image_bytes(disk_).begin());
}

// The disk's own fields lie within the first directory slot, so the offset into an entry serves as
// the offset into the image.
FixtureImage& FixtureImage::set_kind(std::uint8_t kind) {
  disk_.bytes[kEntryKind] = kind;
  return *this;
}

// A longer name is cut to the field; after a shorter one the field's remaining bytes stay as they
// were, with no padding.
FixtureImage& FixtureImage::set_disk_name(const std::string& name) {
  std::copy_n(name.begin(), std::min(name.size(), kDiskNameSize), &disk_.bytes[kEntryDiskName]);
  return *this;
}

// Writes the status, name, sector count and length and leaves the slot's other bytes, the map
// among them, as they are. The name is cut or padded with spaces to its field. A length of
// kPageSize + 5 is stored as 1 page and remainder 5.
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

// The list may hold more sectors than the data needs; the first `count` are used, in list order,
// which becomes the order of the chain.
FixtureImage& FixtureImage::add_file(int index, const std::string& name, const Bytes& data,
                                     const SectorList& sectors, std::uint8_t status) {
  std::size_t count = file_sector_count(data.size());
  if (sectors.size() < count) fixture_misuse("not enough sectors for the file");
  add_entry(index, status, name, static_cast<int>(count), static_cast<std::uint32_t>(data.size()));
  DirectoryEntry entry = slot(index);
  entry[kEntryFirstTrack] = static_cast<std::uint8_t>(sectors[0].first);
  entry[kEntryFirstSector] = static_cast<std::uint8_t>(sectors[0].second);
  entry[kEntryStartPage] = 1;
  write_le16(entry, kEntryStartOffset, 32768);
  // These values stand for no execute address, which random_filled_image relies on when it leaves
  // them alone.
  entry[kEntryExecutePage] = 255;
  write_le16(entry, kEntryExecuteOffset, 0xFFFF);

  std::size_t done = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto [track, sector] = sectors[i];
    std::span<std::uint8_t> bytes = sector_bytes(disk_, track, sector);
    // The header takes the front of the first sector, so that sector holds kHeaderSize fewer data
    // bytes than the ones after it.
    std::size_t start = i == 0 ? kHeaderSize : 0;
    if (i == 0) {
      // The header gets the whole status, with any hidden or protected bit that the caller put in
      // it.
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
    // A link of track 0, sector 0 ends the chain.
    bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
    bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    // A sector without a map position still gets its data and link, but there is no bit to set for
    // it.
    if (std::optional<int> position = map_position(track, sector))
      map_set(entry_map(entry), *position);
  }
  return *this;
}

// Walks the sectors in map order from the first data sector. Passing the number of sectors already
// taken as `skip` puts the next file straight after the earlier ones.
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

// Returns a copy, so later changes to the image don't show in bytes taken earlier.
Bytes FixtureImage::bytes() const {
  std::span<const std::uint8_t> all = image_bytes(disk_);
  return Bytes(all.begin(), all.end());
}

void FixtureImage::save(const std::string& path) const { write_file(path, bytes()); }

namespace {

// Types 8 and 12 are whole 512-byte sectors with no chain.
bool is_whole_sector_fixture_type(std::uint8_t type) {
  return type == kForeignSpecial || type == kForeignDirectory;
}

// Types 1 to 4 and 7 begin with a copy of the entry's bytes 211 to 219.
bool has_header_fixture_type(std::uint8_t type) {
  return type <= kForeignCode || type == kForeignScreen;
}

// The sectors `size` data bytes of a file of that type take: whole sectors, or a chain that
// always has its first sector.
std::size_t foreign_sector_count(std::uint8_t type, std::size_t size) {
  // Exact, because add_foreign_file refuses data that isn't a multiple of the sector size. Empty
  // data gives 0 sectors here, unlike the chained types below.
  if (is_whole_sector_fixture_type(type)) return size / kSectorSize;
  std::size_t first = has_header_fixture_type(type) ? kHeaderSize : 0;
  // Rounds up. A screen of 6912 bytes with its 9 header bytes makes 6921, which at 510 a sector
  // takes 14 sectors; an empty file still takes 1.
  return std::max<std::size_t>(1, (first + size + kSectorDataSize - 1) / kSectorDataSize);
}

}  // namespace

// Takes the plain type without status flags, since the type decides between whole sectors and a
// chain, and whether there is a header. Hidden and protected bits are set in the entry afterwards.
void add_foreign_file(FixtureImage& image, int index, std::uint8_t type, const std::string& name,
                      const Bytes& data, const SectorList& sectors,
                      const ForeignFileFields& fields) {
  const bool whole_sectors = is_whole_sector_fixture_type(type);
  const bool header = has_header_fixture_type(type);
  std::size_t first = header ? kHeaderSize : 0;
  std::size_t room = whole_sectors ? kSectorSize : kSectorDataSize;
  if (whole_sectors && data.size() % kSectorSize != 0)
    fixture_misuse("whole-sector data must be a multiple of 512 bytes");
  std::size_t count = foreign_sector_count(type, data.size());
  if (sectors.size() < count) fixture_misuse("not enough sectors for the file");

  // The native length is left at 0; this kind of file has its length in its own fields, written
  // below.
  image.add_entry(index, type, name, static_cast<int>(count), 0);
  DirectoryEntry entry = image.slot(index);
  // Empty whole-sector data takes no sectors, and then the list may be empty too, with no first
  // element to read.
  if (count > 0) {
    entry[kEntryFirstTrack] = static_cast<std::uint8_t>(sectors[0].first);
    entry[kEntryFirstSector] = static_cast<std::uint8_t>(sectors[0].second);
  }
  // The length is split over a high byte and a 16-bit remainder, as 16 bits alone can't hold a
  // length such as the 70001 of `opentype`.
  entry[kForeignLengthHigh] = static_cast<std::uint8_t>(fields.length / kForeignLengthHighUnit);
  write_le16(entry, kForeignLength, static_cast<std::uint16_t>(fields.length % kForeignLengthHighUnit));
  write_le16(entry, kForeignStart, fields.start);
  entry[kForeignArrayName] = fields.array_name;
  // The program length starts at the same byte as the array name and replaces it, so it has to be
  // written second, and a file can carry one or the other.
  if (fields.program_length != 0) write_le16(entry, kForeignArrayName, fields.program_length);
  write_le16(entry, kForeignExecuteField, fields.execute);

  std::size_t done = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto [track, sector] = sectors[i];
    std::span<std::uint8_t> bytes = sector_bytes(image.disk(), track, sector);
    std::size_t start = i == 0 ? first : 0;
    // The entry's fields must be complete before this copy. It starts one byte past the high
    // length byte, so that byte is in the entry but not in the header.
    if (i == 0 && header)  // the header is a copy of bytes 211 to 219 of the entry
      std::copy_n(entry.begin() + kForeignLengthHigh + 1, kHeaderSize, bytes.begin());
    std::size_t take = std::min(data.size() - done, room - start);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), take,
                bytes.begin() + static_cast<std::ptrdiff_t>(start));
    done += take;
    // A whole sector is data to its last byte, so writing a link would overwrite the end of it.
    if (!whole_sectors) {
      bool last = i + 1 == count;
      bytes[kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].first);
      bytes[kLinkSector] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].second);
    }
    if (std::optional<int> position = map_position(track, sector))
      map_set(entry_map(entry), *position);
  }
}

// Puts one file of each type from 1 to 13 in slots 0 to 12, so the slot is the type less one. Two
// sizes sit on a sector boundary: `strings` with its header is 501 + 9 = 510 bytes and fills one
// sector, while `code` is 23465 bytes, 5 more than 46 sectors hold, and takes 47.
std::vector<ForeignFixtureFile> add_foreign_files(FixtureImage& image) {
  struct Planned {
    const char* name;
    std::uint8_t type;
    ForeignFileFields fields;
    std::size_t size;
    // What a reader should report, kept apart from `fields`, which is what gets written. They can
    // differ: `execute` expects a start of 7126 though its fields set none.
    std::optional<std::int32_t> start, execute;
    std::optional<std::uint16_t> autorun;
  };
  const Planned plans[] = {
      {"zxbasic", 1, {.length = 1203, .start = 23755, .execute = 10}, 1203, 23755, {}, 10},
      {"numbers", 2, {.length = 48, .start = 23900, .array_name = 1}, 48, 23900, {}, {}},
      {"strings", 3, {.length = 501, .start = 24000, .array_name = 19}, 501, 24000, {}, {}},
      {"code", 4, {.length = 23456, .start = 32768, .execute = 32768}, 23456, 32768, 32768, {}},
      {"snap48", 5, {.length = 0}, 49152, {}, {}, {}},
      {"mdrv", 6, {.length = 0}, 5 * 510, {}, {}, {}},
      {"screen", 7, {.length = 6912, .start = 16384}, 6912, 16384, {}, {}},
      {"special", 8, {.length = 0}, 4 * 512, {}, {}, {}},
      {"snap128", 9, {.length = 0}, 131073, {}, {}, {}},
      {"opentype", 10, {.length = 70001}, 70001, {}, {}, {}},
      {"execute", 11, {.length = 0}, 510, 7126, {}, {}},
      {"tpdir", 12, {.length = 0}, 2 * 512, {}, {}, {}},
      {"create", 13, {.length = 1020}, 1020, {}, {}, {}},
  };
  std::vector<ForeignFixtureFile> files;
  std::size_t used = 0;
  for (const Planned& plan : plans) {
    Bytes data = pattern_bytes(plan.size, plan.type);
    // 300 is just a ceiling on the list. The largest file, `snap128`, takes 258 sectors: 257 hold
    // 131070 bytes and 3 are left over.
    add_foreign_file(image, plan.type - 1, plan.type, plan.name, data,
                     FixtureImage::data_sectors(300, used), plan.fields);
    // Read back from the entry, so the next file starts right after the sectors this one really
    // took.
    int sectors = entry_sector_count(image.slot(plan.type - 1));
    used += static_cast<std::size_t>(sectors);
    files.push_back({plan.name, plan.type, data, sectors, plan.start, plan.execute, plan.autorun});
  }
  return files;
}

// Unlike add_file, this chooses the slot and sectors itself, from the first free slot and the
// disk's used-sector map, so files already there are kept clear of. The slot it returns is how the
// caller finds the file.
int FixtureImage::store(const std::string& name, const Bytes& data) {
  std::optional<int> slot = first_free_slot(disk_);
  std::optional<DosName> dos_name = padded_name(name);
  std::optional<SectorList> sectors =
      allocate_sectors(used_sector_map(disk_), file_sector_count(data.size()));
  if (!slot || !dos_name || !sectors) fixture_misuse("the file cannot be stored");
  write_new_file(disk_, *slot, *dos_name, data, *sectors);
  return *slot;
}

// Clears the status and the map. The name, first sector, length and the file's sectors stay, as
// leftovers of an erased file.
FixtureImage& FixtureImage::erase(int index) {
  slot(index)[kEntryStatus] = kStatusFree;
  std::ranges::fill(entry_map(slot(index)), 0);
  return *this;
}

// Changes the two link bytes and nothing else. The map and the sector count of the file keep their
// old values, which is how a test gets a chain that disagrees with its entry.
FixtureImage& FixtureImage::set_link(std::pair<TrackNumber, SectorNumber> from,
                                     std::pair<TrackNumber, SectorNumber> to) {
  std::span<std::uint8_t> bytes = sector_data(from);
  bytes[kLinkTrack] = static_cast<std::uint8_t>(to.first);
  bytes[kLinkSector] = static_cast<std::uint8_t>(to.second);
  return *this;
}

// Touches the entry's map alone, not the chain. Bits count from the low end of a byte: position 10
// is bit 2 of byte 1, and clearing it masks that byte with 0xFB.
FixtureImage& FixtureImage::set_map_bit(int index, std::pair<TrackNumber, SectorNumber> sector,
                                        bool on) {
  std::optional<int> position = map_position(sector.first, sector.second);
  if (!position) fixture_misuse("the sector has no map position");
  std::span<std::uint8_t, kSectorMapSize> map = entry_map(slot(index));
  if (on)
    map_set(map, *position);
  else
    map[static_cast<std::size_t>(*position / 8)] &= static_cast<std::uint8_t>(~(1 << (*position % 8)));
  return *this;
}

// The span is a view, so writing through it changes the image. An empty span means there is no
// such sector, and stopping here keeps set_link from writing into it.
std::span<std::uint8_t> FixtureImage::sector_data(std::pair<TrackNumber, SectorNumber> sector) {
  std::span<std::uint8_t> bytes = sector_bytes(disk_, sector.first, sector.second);
  if (bytes.empty()) fixture_misuse("no such sector");
  return bytes;
}

// Writes raw bytes over whatever fields lie there. The offset and size together must stay within
// the entry.
void set_entry_bytes(FixtureImage& image, int index, std::size_t offset, const Bytes& bytes) {
  std::ranges::copy(bytes, image.slot(index).begin() + static_cast<std::ptrdiff_t>(offset));
}

namespace {

// The map positions a file may take on a directory of `tracks` tracks, shuffled.
std::vector<int> shuffled_data_positions(int tracks, std::mt19937& random) {
  std::vector<int> positions;
  // With two tracks beyond the base directory this is 20, so positions 1 to 19 are left out and 0
  // and 20 onwards stay usable. With no extra tracks it is 1, and no position is left out.
  int reserved_end = tracks > kBaseDirectoryTracks ? (tracks - kBaseDirectoryTracks) * 10 : 1;
  for (int position = 0; position < kMapPositions; ++position)
    if (position == 0 || position >= reserved_end) positions.push_back(position);
  std::ranges::shuffle(positions, random);
  return positions;
}

// Keeps the order of the positions, so a shuffled list gives a scattered chain. Each search walks
// from the start and ends only on a match, so a position must be one that the walk reaches.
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

// Fills a disk in stages: the disk's own fields, then the directory's size from them, then slot
// after slot of native, foreign and erased entries until the files, slots or sectors run out. A
// draw added, removed or moved changes everything drawn after it, and so the image that a seed
// gives.
FixtureImage random_filled_image(std::uint32_t seed) {
  std::mt19937 random(seed);
  // Both ends are included, so pick(0, 2) == 0 holds one time in three.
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
    // Printable characters without the space, 1 to 10 of them.
    for (int i = pick(1, 10); i > 0; --i) label.push_back(static_cast<char>(pick(33, 126)));
    image.set_disk_name(label);
  }
  // One byte short of the area, so its last byte in the first slot isn't randomised. Written once
  // here, which is why the loop below skips this area for slot 0.
  set_entry_bytes(image, 0, kEntrySystemArea, some(kSystemAreaSize - 1));

  // Has to follow the disk fields above, because the directory's size is worked out from the disk.
  int tracks = directory_tracks(image.disk());
  std::vector<int> positions = shuffled_data_positions(tracks, random);
  std::size_t next_position = 0;
  // The next `count` of the shuffled positions as sectors; none when too few are left.
  auto take_sectors = [&](std::size_t count) -> std::optional<SectorList> {
    // A refused request uses up nothing. After a granted one the position moves on, so no sector
    // goes to two files.
    if (next_position + count > positions.size()) return std::nullopt;
    auto from = positions.begin() + static_cast<std::ptrdiff_t>(next_position);
    next_position += count;
    return sectors_of(std::vector<int>(from, from + static_cast<std::ptrdiff_t>(count)));
  };
  // 85 files are more than the 80 slots of a four-track directory, so entries reach into the extra
  // tracks. Those files are kept small, at most 700 bytes, to leave sectors for the rest.
  bool many = tracks > kBaseDirectoryTracks && pick(0, 2) == 0;
  int files = many ? 85 : pick(0, 14);
  const std::uint8_t types[] = {16, 17, 18, 19, 20, 22, 14, 40};
  const std::string odd = std::string("ABCxyz%\\/ .~*") + '\x01' + '\x7f' + '\xff';
  int index = 0;
  // The two counters differ: `index` moves on for every slot, `file` just for files stored, so
  // skipped and erased slots don't count towards the number wanted.
  for (int file = 0; file < files && index < slot_count(image.disk()); ++index) {
    if (is_data_sector_slot(image.disk(), index)) continue;
    std::string name;
    for (int i = pick(1, 6); i > 0; --i) name.push_back(odd[static_cast<std::size_t>(pick(0, static_cast<int>(odd.size()) - 1))]);
    // `odd` has no digits, so the file number at the end keeps names distinct whatever was drawn.
    // Six characters and two digits make 8 at most.
    name = name.substr(0, 7) + std::to_string(file);
    // The first slot is left out, since its kept bytes hold the disk's fields, which the random
    // bytes would overwrite.
    if (index > 0 && pick(0, 5) == 0) {  // an erased entry: its map cleared, the rest left
      image.add_entry(index, kStatusFree, "ERASED" + std::to_string(index), 0, 0);
      set_entry_bytes(image, index, kEntryKeptStart, some(kEntryKeptSize));
      continue;
    }
    // The other computer's files (never in the first slot, whose bytes 210 to 219 are the
    // disk's): their own length in bytes 210 to 219, sometimes the 0 that gives the default.
    if (index > 0 && pick(0, 3) == 0) {
      auto type = static_cast<std::uint8_t>(pick(kFirstForeignType, kLastForeignType));
      bool whole = is_whole_sector_fixture_type(type);
      ForeignFileFields fields{.start = static_cast<std::uint16_t>(pick(0, 65535)),
                               .array_name = static_cast<std::uint8_t>(pick(0, 255)),
                               .execute = static_cast<std::uint16_t>(pick(0, 65535))};
      // In the first four cases the recorded length stays 0, so the size must be one that a reader
      // can get without it. In the last case the real length is recorded.
      std::size_t size = 0;
      if (whole) {
        size = static_cast<std::size_t>(pick(1, 5)) * kSectorSize;
      } else if (type == kForeignMicrodrive && pick(0, 1) == 0) {
        size = static_cast<std::size_t>(pick(1, 4)) * kSectorDataSize;
      } else if (type == kForeignExecute && pick(0, 1) == 0) {
        size = kExecuteFileLength;
      } else if (type == kForeignSnapshot48 && !many && pick(0, 3) == 0) {
        size = kSnapshot48Length;
      } else {
        size = static_cast<std::size_t>(pick(1, many ? 700 : 2600));
        fields.length = static_cast<std::uint32_t>(size);
      }
      // When too few sectors are left, filling stops here, and the image simply holds fewer files
      // than planned.
      std::optional<SectorList> taken = take_sectors(foreign_sector_count(type, size));
      if (!taken) break;
      add_foreign_file(image, index, type, name, some(size), *taken, fields);
      ++file;
      DirectoryEntry entry = image.slot(index);
      // The flags go in after the file is written, since add_foreign_file reads the type from a
      // status without them.
      if (pick(0, 3) == 0) entry[kEntryStatus] |= kStatusHidden;
      if (pick(0, 3) == 0) entry[kEntryStatus] |= kStatusProtected;
      // Byte 211 and everything from 220 on as they come: a snapshot's registers, or whatever
      // the other system left in the native fields.
      entry[kForeignLengthHigh + 1] = static_cast<std::uint8_t>(pick(0, 255));
      set_entry_bytes(image, index, kEntryFlags, some(kEntrySize - kEntryFlags));
      continue;
    }
    // Can be 0, so empty native files occur too.
    Bytes data = some(static_cast<std::size_t>(pick(0, many ? 700 : 2600)));
    std::optional<SectorList> taken = take_sectors(file_sector_count(data.size()));
    if (!taken) break;
    std::uint8_t type = types[static_cast<std::size_t>(pick(0, std::size(types) - 1))];
    std::uint8_t status = type;
    if (pick(0, 3) == 0) status |= kStatusHidden;
    if (pick(0, 3) == 0) status |= kStatusProtected;
    image.add_file(index, name, data, *taken, status);
    ++file;

    DirectoryEntry entry = image.slot(index);
    std::span<std::uint8_t> header = sector_bytes(image.disk(), entry[kEntryFirstTrack], entry[kEntryFirstSector]);
    // add_file put the full status here. Half the time it becomes the bare type, so headers occur
    // both with and without the flag bits.
    if (pick(0, 1) == 0) header[kHeaderType] = type;
    // Bytes 5 and 6 are the two of the nine header bytes that add_file doesn't write.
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
      // Any three bytes, which may or may not form a usable address.
      case 1: set_entry_bytes(image, index, kEntryExecutePage, some(3)); break;
      default:
        // The offset stops at 65534, so it can't equal the 0xFFFF that add_file writes for no
        // address.
        entry[kEntryExecutePage] = static_cast<std::uint8_t>(pick(0, 31));
        write_le16(entry, kEntryExecuteOffset, static_cast<std::uint16_t>(pick(0, 65534)));
    }
    if (pick(0, 2) == 0) {
      set_entry_bytes(image, index, kEntryDate, some(5));
    } else {
      // Each field is in its own range, except that the year is any byte, but the day isn't
      // matched to the month, so 31 February can come up.
      set_entry_bytes(image, index, kEntryDate,
                      {static_cast<std::uint8_t>(pick(1, 31)), static_cast<std::uint8_t>(pick(1, 12)),
                       static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 23)),
                       static_cast<std::uint8_t>(pick(0, 59))});
    }
    // Comes before the parent byte below, which has to keep its chosen value.
    if (index != 0) set_entry_bytes(image, index, kEntrySystemArea, some(kSystemAreaSize));
    // Byte 254 says which directory holds the file: the top level, as either byte gives it.
    entry[kEntryParentDirectory] = pick(0, 1) == 0 ? kTopLevel : kTopLevelToo;
  }
  return image;
}

namespace {

// Reads two digits at a time and skips spaces between pairs, so `04 0a` gives 4 and 10. A single
// digit left at the end is ignored.
Bytes hex_bytes(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

}  // namespace

// Builds a directory entry in slot 0 and a file inside it in slot 1. Both start as ordinary
// entries and then have exact bytes laid over them.
FixtureImage subdirectory_image(bool driver_bytes) {
  FixtureImage image;
  image.add_entry(0, kTypeDirectory, "subdir", 0, 0);
  set_entry_bytes(image, 0, kEntryFirstTrack, {0, 1});
  set_entry_bytes(image, 0, kEntryDate, hex_bytes("04 0a 19 00 30 01 00 00 00 00 00"));
  if (driver_bytes) set_entry_bytes(image, 0, kEntryBdosMark, hex_bytes("21 17 40 33"));
  image.add_file(1, "code", kSubdirectoryCodeData, FixtureImage::data_sectors(1));
  // These 46 bytes replace 210 to 255 of the entry, over the start, length and execute values from
  // add_file. Byte 254, the last but one, is 1 and matches the 01 after the date bytes of
  // `subdir`, which places the file in that directory.
  set_entry_bytes(image, 1, kEntryKeptStart,
                  hex_bytes("00 13 05 00 00 80 ff ff 00 61 20 20 20 20 20 20 20 20 20 20 20 ff ff "
                            "ff ff ff 61 00 80 00 05 00 02 00 80 04 0a 19 00 38 ff ff ff 00 01 00"));
  // The header says what bytes 211 to 219 of the entry copy.
  std::span<std::uint8_t> first = image.sector_data({4, 1});
  // add_file wrote a header for start page 1, which no longer agrees with the replaced entry. The
  // nine bytes cover just the header, so the data behind it stays.
  Bytes header = hex_bytes("13 05 00 00 80 ff ff 00 61");
  std::ranges::copy(header, first.begin());
  return image;
}

// A directory has no sectors of its own: its count is 0 and its map isn't touched. Files belong to
// it by having `number` in their parent byte.
void add_directory_entry(FixtureImage& image, int index, const std::string& name,
                         std::uint8_t number, std::uint8_t parent) {
  image.add_entry(index, kTypeDirectory, name, 0, 0);
  set_entry_bytes(image, index, kEntryFirstTrack, {0, 1});
  image.slot(index)[kEntryDirectoryNumber] = number;
  image.slot(index)[kEntryParentDirectory] = parent;
}

// Each file's run has exactly the sectors it needs, as with ALPHA: 3000 + 9 bytes take 6 of 510.
// The damage comes after the files are stored, because add_file would set the map bits and links
// again. The names carry markup characters and a control byte.
FixtureImage mapped_damage_image() {
  FixtureImage image;
  auto run = [](TrackNumber track, SectorNumber first, int count) {
    SectorList sectors;
    for (int i = 0; i < count; ++i) sectors.emplace_back(track, first + i);
    return sectors;
  };
  image.add_file(0, "ALPHA", pattern_bytes(3000, 1), run(10, 1, 6));
  image.add_file(1, "B&<ETA>", pattern_bytes(1200, 2), run(20, 1, 3));
  image.add_file(2, "G\x01MMA", pattern_bytes(2000, 3), run(130, 1, 4));
  image.add_file(3, "OLD", pattern_bytes(600, 4), run(40, 1, 2));
  // Changes the status alone, where erase would clear the map too, so the erased entry still lists
  // its two sectors.
  image.slot(3)[kEntryStatus] = kStatusFree;
  // ALPHA's chain still runs through this sector, but its map no longer says so.
  image.set_map_bit(0, {10, 3}, false);
  // This is the last sector of ALPHA, so two files now claim it.
  image.set_map_bit(1, {10, 6}, true);
  // Ends the chain after two of its four sectors, while the entry's count and map still cover
  // four.
  image.set_link({130, 2}, {0, 0});
  return image;
}

// The name picks the form, and a given layout overrides the one that came with it. The image must
// hold at least kImageSize bytes, as the span is made without a check.
Bytes image_in_form(const Bytes& image, const std::string& name,
                    std::optional<ImageLayout> layout) {
  ImageForm form = form_of_name(name);
  if (layout) form.layout = *layout;
  return encode_new_image(std::span<const std::uint8_t, kImageSize>(image.data(), kImageSize),
                          form, name);
}

Bytes edsk_with_odd_tracks(const Bytes& image, std::vector<TrackNumber>& odd) {
  Bytes file = image_in_form(image, "odd.edsk");
  auto block = [&](int cylinder, int side) {
    // Assumes that the tracks before it have blocks of 0x1500 bytes, after a file header of 0x100.
    // Cylinder 3, side 0 is block 6, at 0x100 + 0x7E00 = 0x7F00.
    return &file[0x100 + static_cast<std::size_t>(cylinder * 2 + side) * 0x1500];
  };
  block(3, 0)[0x15] = 9;                 // nine sectors listed
  block(5, 1)[0x18 + 8 * 4 + 5] = 0x20;  // ST2: data CRC error on the fifth listed sector
  block(12, 1)[0x18] = 99;               // the first listed sector: another cylinder's id
  // Entry 159 of the table of track sizes is cylinder 79, side 1. Its block is the last in the
  // file, so cutting 0x1500 bytes off the end moves no other block.
  file[0x34 + 159] = 0;                  // the last track: no block
  file.resize(file.size() - 0x1500);
  // Side 1 adds 128 to the cylinder: 5, 12 and 79 become 133, 140 and 207, while 3 is on side 0.
  odd = {3, 133, 140, 207};
  return file;
}

Bytes marked_image(std::uint8_t kind, bool bdos, std::uint32_t seed) {
  Bytes bytes = pattern_bytes(kImageSize, seed);
  // Sets the low bit so that no pattern byte is zero. The kind and the mark go in afterwards, or
  // this would change their even bytes.
  for (std::uint8_t& byte : bytes) byte |= 1;
  bytes[kEntryKind] = kind;
  if (bdos) std::memcpy(&bytes[kEntryBdosMark], kBdosMark, sizeof kBdosMark);
  return bytes;
}
