// Hard-disk images of BDOS records: fixtures built here, byte by byte, from what is known of the
// interfaces' drives, then recognised, listed, read and changed.
#include "image/hard_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "image/image_forms.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::uint64_t kSector = 512;

// A file of the test's making: mostly zeros, with pieces placed in it, so that a drive of
// gigabytes costs only what is placed. Every read is kept.
class TestFile : public FileReader {
 public:
  explicit TestFile(std::uint64_t size) : size_(size) {}
  std::uint64_t size() const override { return size_; }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    reads.push_back({offset, into.size()});
    if (offset > size_ || size_ - offset < into.size()) return fail("cannot read: past the end");
    std::memset(into.data(), 0, into.size());
    auto first = pieces.upper_bound(offset);
    if (first != pieces.begin()) --first;
    for (auto it = first; it != pieces.end() && it->first < offset + into.size(); ++it) {
      const auto& [at, bytes] = *it;
      std::uint64_t from = std::max(at, offset);
      std::uint64_t to = std::min(at + bytes.size(), offset + into.size());
      if (from < to)
        std::memcpy(into.data() + (from - offset), bytes.data() + (from - at), to - from);
    }
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }
  // Places bytes; a piece placed where another began replaces it.
  void place(std::uint64_t offset, Bytes bytes) { pieces[offset] = std::move(bytes); }
  void apply(const std::vector<ByteChange>& changes) {
    for (const ByteChange& change : changes) apply(change);
  }
  void apply(const ByteChange& change) {
    // Into the one piece that holds the range, or as a piece of its own.
    auto after = pieces.upper_bound(change.offset);
    if (after != pieces.begin()) {
      auto& [at, bytes] = *std::prev(after);
      if (change.offset + change.bytes.size() <= at + bytes.size()) {
        std::ranges::copy(change.bytes, bytes.begin() + static_cast<std::ptrdiff_t>(change.offset - at));
        return;
      }
    }
    place(change.offset, change.bytes);
  }
  Bytes bytes_at(std::uint64_t offset, std::size_t size) {
    Bytes out(size);
    EXPECT_TRUE(read(offset, out));
    return out;
  }

  struct Read {
    std::uint64_t offset;
    std::size_t size;
  };
  std::vector<Read> reads;

 private:
  std::uint64_t size_;
  std::map<std::uint64_t, Bytes> pieces;
};

Bytes swapped(Bytes bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An HDF header as the interfaces' images have it: "RS-IDE", 0x1A, the revision, the flags, the
// data offset, then the identify block's words from 0x16 (cylinders 1, heads 3, sectors 6,
// the sector count in 60 and 61).
Bytes hdf_header(std::uint8_t revision, std::uint16_t cylinders, std::uint16_t heads,
                 std::uint16_t sectors, std::uint32_t count) {
  std::size_t offset = revision == 0x10 ? 0x80 : 0x216;
  Bytes header(offset, 0);
  std::memcpy(header.data(), "RS-IDE\x1A", 7);
  header[7] = revision;
  put16(header, 9, static_cast<std::uint16_t>(offset));
  put16(header, 0x16 + 2, cylinders);
  put16(header, 0x16 + 6, heads);
  put16(header, 0x16 + 12, sectors);
  if (offset > 0x16 + 122) {
    put16(header, 0x16 + 120, static_cast<std::uint16_t>(count));
    put16(header, 0x16 + 122, static_cast<std::uint16_t>(count >> 16));
  }
  return header;
}

// A drive's image built sector by sector: the header (none for raw), then sectors placed at
// their numbers, each stored swapped when the drive is.
struct Drive {
  Bytes header;
  std::uint64_t sectors = 0;
  bool swap = false;
  std::map<std::uint64_t, Bytes> placed;

  Bytes& sector(std::uint64_t n) {
    Bytes& bytes = placed[n];
    bytes.resize(kSector);
    return bytes;
  }
  // The BDOS signature of a formatted record in the record's first sector.
  void sign(std::uint64_t n, const char* mark = "BDOS") { std::memcpy(sector(n).data() + 232, mark, 4); }
  void name(std::uint32_t record, std::string_view name16) {
    std::memcpy(sector(1 + (record - 1) / 32).data() + 16 * ((record - 1) % 32), name16.data(),
                name16.size());
  }
  std::unique_ptr<TestFile> file() const {
    auto made = std::make_unique<TestFile>(header.size() + sectors * kSector);
    if (!header.empty()) made->place(0, header);
    for (const auto& [n, bytes] : placed)
      made->place(header.size() + n * kSector, swap ? swapped(bytes) : bytes);
    return made;
  }
};

Drive hdf_drive(std::uint8_t revision, std::uint16_t c, std::uint16_t h, std::uint16_t s,
                std::uint64_t sectors) {
  Drive drive;
  drive.header = hdf_header(revision, c, h, s, static_cast<std::uint32_t>(sectors));
  drive.sectors = sectors;
  return drive;
}

Drive raw_drive(std::uint64_t sectors) {
  Drive drive;
  drive.sectors = sectors;
  return drive;
}

// What a whole-disk format leaves: the signature in every record's first sector.
void sign_records(Drive& drive, std::uint64_t first, std::uint32_t records) {
  for (std::uint32_t k = 0; k < records; ++k) drive.sign(first + 1600ull * k);
}

Drive formatted(Drive drive, std::uint32_t records = 6) {
  sign_records(drive, 2, records);
  return drive;
}

HardDiskReason reason_of(const Failure& failure) { return failure.reason_as<HardDiskReason>(); }

TEST(HardDiskGeometry, DerivedFromTheSectorCount) {
  struct Case {
    std::uint64_t sectors;
    HardDiskGeometry geometry;
  } cases[] = {
      {8192, {128, 2, 32}},        // a 4 MiB card
      {3262, {50, 2, 32}},
      {64, {1, 2, 32}},
      {1008 * 700, {700, 16, 63}}, // a multiple of 1008
      {40000, {312, 4, 32}},       // 4 heads from 32768 sectors
      {100000, {390, 8, 32}},      // 8 heads from 65536
      {1 << 20, {1040, 16, 63}},   // 16 heads are not enough at 32 sectors: 63 sectors
      {8388608, {8322, 16, 63}},   // 4 GiB
      {std::uint64_t{1} << 31, {16383, 16, 63}},  // the cylinders capped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sectors);
    EXPECT_EQ(derived_geometry(c.sectors), c.geometry);
  }
}

// The images the records were counted on, each rebuilt here: the count, where the last one
// ends, and whether the drive is swapped and sized by its geometry.
TEST(HardDiskRecognition, FindsTheRecordsOfEachKnownLayout) {
  struct Case {
    const char* name;
    Drive drive;
    std::uint32_t list_sectors, records, last_sectors;
    bool swapped;
    RecordSizing sizing;
    bool boot_only;
  };
  auto swap = [](Drive drive) {
    drive.swap = true;
    return drive;
  };
  Drive by_geometry = hdf_drive(0x11, 51000, 1, 1, 52000);
  by_geometry.sign(2);
  Drive by_count = hdf_drive(0x11, 51000, 1, 1, 52000);
  by_count.sign(3);
  Drive boot_plain = hdf_drive(0x11, 128, 2, 32, 8192);
  std::memcpy(boot_plain.sector(0).data() + 0x100, "boot", 4);
  Drive boot_swapped = hdf_drive(0x10, 128, 2, 32, 8192);
  std::memcpy(boot_swapped.sector(0).data(), "BOOT", 4);  // OBTO once swapped
  boot_swapped.swap = true;
  Drive raw_3262 = raw_drive(3262);
  raw_3262.sign(2);
  std::vector<Case> cases = {
      {"formatted, 128 x 2 x 32", formatted(hdf_drive(0x11, 128, 2, 32, 8192), 6), 1, 6, 190, false,
       RecordSizing::kGeometry, false},
      {"formatted and swapped", swap(formatted(hdf_drive(0x11, 128, 2, 32, 8192), 6)), 1, 6, 190, true,
       RecordSizing::kGeometry, false},
      {"HDF 1.0, swapped, record 1 formatted", swap(formatted(hdf_drive(0x10, 128, 2, 32, 8192), 1)), 1, 6, 190, true,
       RecordSizing::kGeometry, false},
      {"a whole last record and 10 sectors", formatted(hdf_drive(0x11, 3212, 1, 1, 3212), 1), 1, 2, 1600, false,
       RecordSizing::kGeometry, false},
      {"a partial last record of 60 sectors", formatted(hdf_drive(0x11, 3262, 1, 1, 3262), 1), 1, 3, 60, false,
       RecordSizing::kGeometry, false},
      {"signed where the geometry puts record 1", by_geometry, 1, 32, 1398, false, RecordSizing::kGeometry, false},
      {"signed where the sector count puts record 1", by_count, 2, 33, 797, false, RecordSizing::kSectorCount, false},
      {"raw, 3262 sectors", raw_3262, 1, 2, 1598, false, RecordSizing::kGeometry, false},
      {"a boot sector, lower case", boot_plain, 1, 6, 190, false, RecordSizing::kGeometry, true},
      {"a swapped boot sector", boot_swapped, 1, 6, 190, true, RecordSizing::kGeometry, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = c.drive.file();
    Result<HardDiskLayout> layout = recognise_hard_disk(*file);
    ASSERT_TRUE(layout) << layout.failure().message;
    EXPECT_EQ(layout->list_sectors, c.list_sectors);
    EXPECT_EQ(layout->records, c.records);
    EXPECT_EQ(layout->last_record_sectors, c.last_sectors);
    EXPECT_EQ(layout->swapped, c.swapped);
    EXPECT_EQ(layout->sizing, c.sizing);
    EXPECT_EQ(layout->boot_only, c.boot_only);
    EXPECT_FALSE(layout->cut_short);
    EXPECT_EQ(layout->data_offset, c.drive.header.size());
    EXPECT_EQ(layout->record_offset(1), c.drive.header.size() + kSector * (c.list_sectors + 1));
  }
}

TEST(HardDiskRecognition, RefusesWhatIsNoBdosDrive) {
  struct Case {
    const char* name;
    Drive drive;
    HardDiskReason reason;
  };
  Drive unsigned_first = hdf_drive(0x11, 128, 2, 32, 8192);
  sign_records(unsigned_first, 2, 6);
  unsigned_first.placed.erase(2);  // only records 2 to 6 signed
  Drive other_mark = hdf_drive(0x11, 128, 2, 32, 8192);
  other_mark.sign(2, "BDOX");
  Drive floppy_sized = raw_drive(1600);  // an 800K image: a floppy, whatever it holds
  floppy_sized.sign(2);
  Drive halved = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  halved.header[8] = 1;
  Drive atapi = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  atapi.header[8] = 2;
  Drive revision = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  revision.header[7] = 0x12;
  Drive inside_header = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  put16(inside_header.header, 9, 0x10);
  Drive past_end = hdf_drive(0x10, 128, 2, 32, 0);
  put16(past_end.header, 9, 0x200);
  std::vector<Case> cases = {
      {"no signature, no boot sector", hdf_drive(0x11, 128, 2, 32, 8192), HardDiskReason::kNotBdos},
      {"a signature in record 2 only", unsigned_first, HardDiskReason::kNotBdos},
      {"another mark", other_mark, HardDiskReason::kNotBdos},
      {"raw, no signature", raw_drive(8192), HardDiskReason::kNotHardDisk},
      {"raw, an 800K image's size", floppy_sized, HardDiskReason::kNotHardDisk},
      {"halved sectors", halved, HardDiskReason::kUnsupported},
      {"an ATAPI device", atapi, HardDiskReason::kUnsupported},
      {"revision 1.2", revision, HardDiskReason::kUnsupported},
      {"data inside the header", inside_header, HardDiskReason::kBadHeader},
      {"data past the end", past_end, HardDiskReason::kBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = c.drive.file();
    Result<HardDiskLayout> layout = recognise_hard_disk(*file);
    ASSERT_FALSE(layout);
    EXPECT_EQ(reason_of(layout.failure()), c.reason) << layout.failure().message;
  }
  // A raw file that is not whole sectors, with the signature where a drive's would be.
  TestFile ragged(8192 * kSector + 100);
  Bytes first(kSector, 0);
  std::memcpy(first.data() + 232, "BDOS", 4);
  ragged.place(2 * kSector, first);
  EXPECT_EQ(reason_of(recognise_hard_disk(ragged).failure()), HardDiskReason::kNotHardDisk);
  // An empty file is none, and nothing of it is read (found by fuzz_hard_disk: a read of no
  // bytes into no buffer).
  TestFile empty(0);
  EXPECT_EQ(reason_of(recognise_hard_disk(empty).failure()), HardDiskReason::kNotHardDisk);
  EXPECT_TRUE(empty.reads.empty());
}


// Every form a new image is made in reads back as made: the layout recognised from its bytes,
// a record written and named read back, the stored bytes swapped where the drive swaps them,
// and no other record touched.
TEST(HardDiskRoundTrip, EveryFormReadsBackWhatWasWritten) {
  struct Form {
    const char* name;
    HardDiskContainer container;
    std::uint8_t revision;
    bool swapped;
  } forms[] = {
      {"raw", HardDiskContainer::kRaw, 0, false},
      {"raw swapped", HardDiskContainer::kRaw, 0, true},
      {"HDF 1.0", HardDiskContainer::kHdf, 0x10, false},
      {"HDF 1.0 swapped", HardDiskContainer::kHdf, 0x10, true},
      {"HDF 1.1", HardDiskContainer::kHdf, 0x11, false},
      {"HDF 1.1 swapped", HardDiskContainer::kHdf, 0x11, true},
  };
  const Bytes data = pattern_bytes(kImageSize, 7);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    // 3262 sectors: two records, the second one partial (1598 sectors) on a raw drive of the
    // derived geometry 50 x 2 x 32.
    Result<NewHardDisk> made = new_hard_disk({3262, form.container, form.revision, form.swapped});
    ASSERT_TRUE(made) << made.failure().message;
    TestFile file(made->file_size);
    file.place(0, Bytes(made->file_size, 0));
    file.apply(made->bytes);
    Result<HardDiskLayout> layout = recognise_hard_disk(file);
    ASSERT_TRUE(layout) << layout.failure().message;
    EXPECT_EQ(layout->records, 2u);
    EXPECT_EQ(layout->last_record_sectors, 1598u);
    EXPECT_EQ(layout->swapped, form.swapped);
    EXPECT_EQ(layout->hdf_revision, form.revision);
    EXPECT_EQ(layout->geometry, (HardDiskGeometry{50, 2, 32}));

    Bytes before(kImageSize), after = data, back(kImageSize);
    ASSERT_TRUE(read_record(file, *layout, 1, 0, before));
    Result<std::vector<ByteChange>> changes = record_changes(
        *layout, 1, std::span<const std::uint8_t, kImageSize>(before.data(), kImageSize),
        std::span<const std::uint8_t, kImageSize>(after.data(), kImageSize));
    ASSERT_TRUE(changes) << changes.failure().message;
    file.apply(*changes);
    Result<ByteChange> named = name_change(*layout, 1, "GAMES DISK 1");
    ASSERT_TRUE(named);
    file.apply(*named);
    ASSERT_TRUE(read_record(file, *layout, 1, 0, back));
    EXPECT_EQ(back, data);
    std::uint64_t at = made->file_size - 3262 * kSector + 2 * kSector;
    EXPECT_EQ(file.bytes_at(at, kImageSize), form.swapped ? swapped(data) : data);
    Result<RecordEntry> entry = record_entry(file, *layout, 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "GAMES DISK 1");
    EXPECT_EQ(entry->formatted, data[232] == 'B');  // the pattern's own bytes, not a signature
    Result<RecordEntry> second = record_entry(file, *layout, 2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->formatted);
    EXPECT_EQ(second->name, "");
    EXPECT_EQ(second->sectors, 1598u);
  }
}

// The drives built here from their known bytes take a change of their last record and read it
// back, its bytes stored where the layout says, swapped where the drive is.
TEST(HardDiskRoundTrip, TheKnownLayoutsTakeAChangeOfTheirLastRecord) {
  struct Case {
    const char* name;
    Drive drive;
    std::uint64_t last_start;  // the last record's first sector
    std::uint32_t last_sectors;
  };
  auto swap = [](Drive drive) {
    drive.swap = true;
    return drive;
  };
  Drive raw_3262 = raw_drive(3262);
  raw_3262.sign(2);
  Drive by_count = hdf_drive(0x11, 51000, 1, 1, 52000);
  by_count.sign(3);
  std::vector<Case> cases = {
      {"formatted, 128 x 2 x 32", formatted(hdf_drive(0x11, 128, 2, 32, 8192)), 2 + 1600 * 5, 190},
      {"formatted and swapped", swap(formatted(hdf_drive(0x11, 128, 2, 32, 8192))), 2 + 1600 * 5, 190},
      {"HDF 1.0, swapped, record 1 formatted", swap(formatted(hdf_drive(0x10, 128, 2, 32, 8192), 1)), 2 + 1600 * 5, 190},
      {"a partial last record of 60 sectors", formatted(hdf_drive(0x11, 3262, 1, 1, 3262), 1), 2 + 3200, 60},
      {"signed where the sector count puts record 1", by_count, 3 + 1600 * 32, 797},
      {"raw, 3262 sectors", raw_3262, 2 + 1600, 1598},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = c.drive.file();
    Result<HardDiskLayout> layout = recognise_hard_disk(*file);
    ASSERT_TRUE(layout);
    std::uint32_t last = layout->records;
    Bytes before(kImageSize), after(kImageSize, 0), back(kImageSize);
    ASSERT_TRUE(read_record(*file, *layout, last, 0, before));
    Bytes data = pattern_bytes(std::size_t{c.last_sectors} * kSector, last);
    std::ranges::copy(data, after.begin());
    auto changes = record_changes(*layout, last, std::span<const std::uint8_t, kImageSize>(before),
                                  std::span<const std::uint8_t, kImageSize>(after));
    ASSERT_TRUE(changes) << changes.failure().message;
    file->apply(*changes);
    ASSERT_TRUE(read_record(*file, *layout, last, 0, back));
    EXPECT_EQ(back, after);
    Bytes stored = file->bytes_at(c.drive.header.size() + c.last_start * kSector, data.size());
    EXPECT_EQ(stored, c.drive.swap ? swapped(data) : data);
    EXPECT_EQ(file->size(), c.drive.header.size() + c.drive.sectors * kSector);
  }
}

// A partial record reads as its sectors and zeros after them, takes a change within them, and
// refuses one that would put data where it has no sectors.
TEST(HardDiskRoundTrip, APartialRecordHoldsOnlyItsOwnSectors) {
  Drive drive = formatted(hdf_drive(0x11, 3262, 1, 1, 3262), 1);
  Bytes last(60 * kSector);
  for (std::size_t i = 0; i < last.size(); ++i) last[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::uint64_t s = 0; s < 60; ++s)
    drive.sector(2 + 3200 + s) = Bytes(last.begin() + s * kSector, last.begin() + (s + 1) * kSector);
  auto file = drive.file();
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->records, 3u);
  Bytes record(kImageSize, 0xAA);
  ASSERT_TRUE(read_record(*file, *layout, 3, 0, record));
  EXPECT_TRUE(std::equal(last.begin(), last.end(), record.begin()));
  EXPECT_TRUE(std::all_of(record.begin() + last.size(), record.end(), [](auto b) { return b == 0; }));
  // Reads reach no byte past the file's end.
  for (const TestFile::Read& read : file->reads) EXPECT_LE(read.offset + read.size, file->size());

  auto span_of = [](const Bytes& bytes) {
    return std::span<const std::uint8_t, kImageSize>(bytes.data(), kImageSize);
  };
  Bytes within = record;
  within[59 * kSector + 511] ^= 0xFF;
  Result<std::vector<ByteChange>> ok = record_changes(*layout, 3, span_of(record), span_of(within));
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ((*ok)[0].offset, drive.header.size() + (2 + 3200 + 59) * kSector);
  EXPECT_EQ((*ok)[0].bytes.size(), kSector);
  Bytes beyond = record;
  beyond[60 * kSector] = 1;
  Result<std::vector<ByteChange>> refused = record_changes(*layout, 3, span_of(record), span_of(beyond));
  ASSERT_FALSE(refused);
  EXPECT_EQ(reason_of(refused.failure()), HardDiskReason::kOutsideRecord);
  // A full last record with a few sectors after it (fewer than a partial record needs) is whole:
  // all 1600 sectors read, not only the few after it.
  Drive full_drive = formatted(hdf_drive(0x11, 3212, 1, 1, 3212), 1);
  full_drive.sector(2 + 1600 + 1599)[511] = 0x77;
  auto full_last = full_drive.file();
  Result<HardDiskLayout> full = recognise_hard_disk(*full_last);
  ASSERT_TRUE(full);
  Bytes whole(kImageSize, 0);
  ASSERT_TRUE(read_record(*full_last, *full, 2, 0, whole));
  EXPECT_EQ(whole[1599 * kSector + 511], 0x77);
  whole[1599 * kSector + 511] = 9;
  Bytes zeros(kImageSize, 0);
  EXPECT_TRUE(record_changes(*full, 2, span_of(zeros), span_of(whole)));
}

// A change writes only the runs of sectors that differ, each as stored.
TEST(HardDiskChanges, OnlyTheSectorsThatDifferAreWritten) {
  Drive drive = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  drive.swap = true;
  auto file = drive.file();
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  ASSERT_TRUE(layout);
  Bytes before(kImageSize);
  ASSERT_TRUE(read_record(*file, *layout, 4, 0, before));
  Bytes after = before;
  for (std::size_t sector : {0u, 1u, 2u, 900u, 1599u}) after[sector * kSector + 3] ^= 0x5A;
  Result<std::vector<ByteChange>> changes = record_changes(
      *layout, 4, std::span<const std::uint8_t, kImageSize>(before.data(), kImageSize),
      std::span<const std::uint8_t, kImageSize>(after.data(), kImageSize));
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->size(), 3u);
  std::uint64_t record = layout->record_offset(4);
  EXPECT_EQ((*changes)[0].offset, record);
  EXPECT_EQ((*changes)[0].bytes.size(), 3 * kSector);
  EXPECT_EQ((*changes)[1].offset, record + 900 * kSector);
  EXPECT_EQ((*changes)[2].offset, record + 1599 * kSector);
  EXPECT_EQ((*changes)[0].bytes, swapped(Bytes(after.begin(), after.begin() + 3 * kSector)));
  file->apply(*changes);
  Bytes back(kImageSize);
  ASSERT_TRUE(read_record(*file, *layout, 4, 0, back));
  EXPECT_EQ(back, after);
}

// Ranges of a swapped record that begin or end inside a word read the same as a plain one.
TEST(HardDiskReads, ASwappedRecordReadsAlikeAtAnyOffset) {
  const Bytes data = pattern_bytes(kImageSize, 3);
  Drive plain = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  for (std::uint64_t s = 0; s < 1600; ++s)
    plain.sector(2 + 1600 + s) = Bytes(data.begin() + s * kSector, data.begin() + (s + 1) * kSector);
  Drive swap = plain;
  swap.swap = true;
  auto a = plain.file(), b = swap.file();
  HardDiskLayout la = *recognise_hard_disk(*a), lb = *recognise_hard_disk(*b);
  ASSERT_TRUE(lb.swapped);
  for (auto [offset, size] : {std::pair<std::uint64_t, std::size_t>{0, 1}, {1, 1}, {1, 2}, {3, 7},
                              {511, 2}, {kImageSize - 1, 1}, {kImageSize - 3, 3}, {0, kImageSize}}) {
    SCOPED_TRACE(offset);
    Bytes x(size), y(size);
    ASSERT_TRUE(read_record(*a, la, 2, offset, x));
    ASSERT_TRUE(read_record(*b, lb, 2, offset, y));
    EXPECT_EQ(x, y);
    EXPECT_TRUE(std::equal(x.begin(), x.end(), data.begin() + static_cast<std::ptrdiff_t>(offset)));
  }
  Bytes one(2);
  EXPECT_FALSE(read_record(*b, lb, 2, kImageSize - 1, one));
  EXPECT_EQ(reason_of(read_record(*b, lb, 7, 0, one).failure()), HardDiskReason::kNoSuchRecord);
  EXPECT_EQ(reason_of(read_record(*b, lb, 0, 0, one).failure()), HardDiskReason::kNoSuchRecord);
}

// The list's names as shown: bit 7 cleared, spaces or zeros after them trimmed, an entry that
// begins with a zero byte unnamed; the 33rd name in the second list sector.
TEST(HardDiskList, NamesAreReadAsTheListHoldsThem) {
  Drive drive = hdf_drive(0x11, 51000, 1, 1, 52000);  // 32 records, list of one sector
  drive.sign(2);
  drive.name(1, "GAMES           ");
  drive.name(2, std::string_view("UTILS\0\0\0\0\0\0\0\0\0\0\0", 16));
  drive.name(3, "\xC4\xC5MOS");  // bit 7 set on the first two
  drive.name(4, std::string_view("\0NAMELESS", 9));
  drive.name(5, "games");
  drive.name(6, "Music");
  drive.name(7, "music");
  drive.name(32, "LAST OF SECTOR 1");
  drive.sign(2 + 1600 * 31);
  std::memcpy(drive.sector(2 + 1600 * 31).data() + 210, "LABEL HERE" "\0", 11);
  std::memcpy(drive.sector(2 + 1600 * 31).data() + 250, "ABC   ", 6);
  auto file = drive.file();
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  ASSERT_TRUE(layout);
  std::vector<RecordEntry> entries;
  ASSERT_TRUE(each_record(*file, *layout, 1, 1000, [&](const RecordEntry& e) {
    entries.push_back(e);
    return true;
  }));
  ASSERT_EQ(entries.size(), 32u);
  EXPECT_EQ(entries[0].name, "GAMES");
  EXPECT_EQ(entries[1].name, "UTILS");
  EXPECT_EQ(entries[2].name, "DEMOS");
  EXPECT_EQ(entries[3].name, "");
  EXPECT_EQ(entries[20].name, "");
  EXPECT_EQ(entries[31].name, "LAST OF SECTOR 1");
  EXPECT_TRUE(entries[0].formatted);
  EXPECT_FALSE(entries[1].formatted);
  EXPECT_TRUE(require_formatted(*file, *layout, 1));
  Status unformatted = require_formatted(*file, *layout, 2);
  ASSERT_FALSE(unformatted);
  EXPECT_EQ(reason_of(unformatted.failure()), HardDiskReason::kUnformatted);
  EXPECT_EQ(unformatted.failure().message, "record 2 is not formatted");
  EXPECT_EQ(entries[31].label, "LABEL HEREABC");  // 10 bytes, then 6 more further on
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].number, i + 1);

  struct Find {
    const char* which;
    std::optional<std::uint32_t> record;
    HardDiskReason reason;
  } finds[] = {
      {"1", 1, {}},   {"32", 32, {}},  {"007", 7, {}},
      {"GAMES", 1, {}},  // exactly, before "games"
      {"games", 5, {}},  {"Games", std::nullopt, HardDiskReason::kAmbiguous},
      {"DEMOS", 3, {}},  {"demos", 3, {}},
      {"MUSIC", std::nullopt, HardDiskReason::kAmbiguous},
      {"0", std::nullopt, HardDiskReason::kNoSuchRecord},
      {"33", std::nullopt, HardDiskReason::kNoSuchRecord},
      {"99999999999999999999", std::nullopt, HardDiskReason::kNoSuchRecord},
      {"NAMELESS", std::nullopt, HardDiskReason::kNoSuchRecord},
      {"", std::nullopt, HardDiskReason::kNoSuchRecord},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.which);
    Result<std::uint32_t> found = find_record(*file, *layout, f.which);
    if (f.record) {
      ASSERT_TRUE(found) << found.failure().message;
      EXPECT_EQ(*found, *f.record);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(reason_of(found.failure()), f.reason);
    }
  }
  // The 33rd record of a larger list is in its second sector.
  Drive two = hdf_drive(0x11, 16383, 16, 63, 200000);
  two.sign(324);  // after a list of 323 sectors
  two.name(33, "THIRTY-THREE");
  auto file2 = two.file();
  Result<HardDiskLayout> big = recognise_hard_disk(*file2);
  ASSERT_TRUE(big);
  ASSERT_TRUE(big->cut_short);  // the geometry says more than the file holds
  Result<RecordEntry> entry = record_entry(*file2, *big, 33);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "THIRTY-THREE");
}

// Names and labels as they are stored: padded with spaces, an empty name all zeros.
TEST(HardDiskList, NamesAndLabelsAreStoredPadded) {
  Drive drive = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  drive.swap = true;
  auto file = drive.file();
  HardDiskLayout layout = *recognise_hard_disk(*file);
  Result<ByteChange> name = name_change(layout, 6, "ARCADE");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->offset, layout.data_offset + kSector + 5 * 16);
  EXPECT_EQ(name->bytes, swapped(Bytes{'A', 'R', 'C', 'A', 'D', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(name_change(layout, 6, "")->bytes, Bytes(16, 0));
  for (const char* bad : {"SEVENTEEN LETTERS", " LEADING", "TAB\tS", "\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(reason_of(name_change(layout, 6, bad).failure()), HardDiskReason::kBadName);
    EXPECT_FALSE(formatted_record(bad));
  }
  EXPECT_EQ(reason_of(name_change(layout, 7, "X").failure()), HardDiskReason::kNoSuchRecord);
  Result<std::vector<std::uint8_t>> record = formatted_record("A LABEL OF 16 CH");
  ASSERT_TRUE(record);
  EXPECT_EQ(std::string(record->begin() + 210, record->begin() + 220), "A LABEL OF");
  EXPECT_EQ(std::string(record->begin() + 232, record->begin() + 236), "BDOS");
  EXPECT_EQ(std::string(record->begin() + 250, record->begin() + 256), " 16 CH");
  std::size_t others = static_cast<std::size_t>(std::count_if(record->begin(), record->end(), [](auto b) { return b != 0; }));
  EXPECT_EQ(others, 4u + 16u);  // the signature and the label
}

// A new image's header is an HDF's of the revision asked, with the identify block's geometry
// and count; a whole-disk format leaves nothing but the signature in each record.
TEST(NewHardDisk, IsLaidOutAsTheInterfacesLayItOut) {
  for (std::uint8_t revision : {std::uint8_t{0x10}, std::uint8_t{0x11}}) {
    SCOPED_TRACE(revision);
    Result<NewHardDisk> made = new_hard_disk({8192, HardDiskContainer::kHdf, revision, false});
    ASSERT_TRUE(made);
    std::size_t offset = revision == 0x10 ? 128 : 534;
    EXPECT_EQ(made->file_size, 4194304u + offset);
    TestFile file(made->file_size);
    file.apply(made->bytes);
    Bytes header = file.bytes_at(0, offset);
    Bytes start = {0x52, 0x53, 0x2D, 0x49, 0x44, 0x45, 0x1A, revision, 0x00,
                   static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), header.begin()));
    EXPECT_TRUE(std::all_of(header.begin() + 11, header.begin() + 22, [](auto b) { return b == 0; }));
    auto word = [&](std::size_t n) { return header[0x16 + 2 * n] | (header[0x17 + 2 * n] << 8); };
    EXPECT_EQ(word(0), 0x848A);
    EXPECT_EQ(word(1), 128);
    EXPECT_EQ(word(3), 2);
    EXPECT_EQ(word(6), 32);
    EXPECT_EQ(std::string(header.begin() + 0x16 + 54, header.begin() + 0x16 + 62), "sdukit l");
    if (revision == 0x11) {
      EXPECT_EQ(word(60) | (word(61) << 16), 8192);
      EXPECT_EQ(word(100), 8192);
    }
    Bytes data = file.bytes_at(offset, 8192 * kSector);
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < data.size(); ++i)
      if (data[i] != 0) marked.push_back(i);
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < 6; ++k)
      for (std::size_t i = 0; i < 4; ++i) expected.push_back(512 * (2 + 1600 * k) + 232 + i);
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(std::string(data.begin() + 512 * 2 + 232, data.begin() + 512 * 2 + 236), "BDOS");
  }
  Result<NewHardDisk> swapped_disk = new_hard_disk({8192, HardDiskContainer::kRaw, 0, true});
  ASSERT_TRUE(swapped_disk);
  ASSERT_EQ(swapped_disk->bytes.size(), 6u);
  EXPECT_EQ(std::string(swapped_disk->bytes[0].bytes.begin(), swapped_disk->bytes[0].bytes.end()), "DBSO");
  EXPECT_EQ(reason_of(new_hard_disk({63, HardDiskContainer::kRaw, 0, false}).failure()),
            HardDiskReason::kBadSize);
  EXPECT_TRUE(new_hard_disk({64, HardDiskContainer::kRaw, 0, false}));
  EXPECT_EQ(reason_of(new_hard_disk({std::uint64_t{1} << 28, HardDiskContainer::kHdf, 0x11, false}).failure()),
            HardDiskReason::kBadSize);
  EXPECT_EQ(reason_of(new_hard_disk({8192, HardDiskContainer::kHdf, 0x12, false}).failure()),
            HardDiskReason::kUnsupported);
}

// Over drives of random sizes and forms: a new image is recognised as it was made, each record
// lies inside the file after the list and after the one before, and the last ends the sized
// sectors or the file.
TEST(NewHardDisk, AnyNewImageIsRecognisedAsMadeWithItsRecordsInTheFile) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 300; ++i) {
    std::uint64_t sectors = i < 150 ? 64 + random() % 200000 : 64 + random() % (std::uint64_t{1} << 27);
    HardDiskContainer container = random() % 2 ? HardDiskContainer::kHdf : HardDiskContainer::kRaw;
    std::uint8_t revision = container == HardDiskContainer::kRaw ? 0 : random() % 2 ? 0x10 : 0x11;
    bool swap = random() % 2;
    SCOPED_TRACE(std::to_string(sectors) + (swap ? " swapped" : ""));
    Result<NewHardDisk> made = new_hard_disk({sectors, container, revision, swap});
    if (!made) {
      // Only a drive whose derived geometry holds too few sectors for a record.
      EXPECT_EQ(reason_of(made.failure()), HardDiskReason::kBadSize);
      EXPECT_LT(derived_geometry(sectors).total(), 52u);
      continue;
    }
    if (container == HardDiskContainer::kRaw && made->file_size <= kImageSize) continue;
    TestFile file(made->file_size);
    file.apply(made->bytes);
    Result<HardDiskLayout> layout = recognise_hard_disk(file);
    ASSERT_TRUE(layout) << layout.failure().message;
    EXPECT_EQ(layout->records, made->layout.records);
    EXPECT_EQ(layout->last_record_sectors, made->layout.last_record_sectors);
    EXPECT_EQ(layout->swapped, swap);
    ASSERT_GE(layout->records, 1u);
    EXPECT_LE(layout->records, kMostRecords);
    EXPECT_GE(layout->first_record_sector(), 1 + (layout->records + 31) / 32);
    std::uint64_t end = layout->record_offset(layout->records) +
                        std::uint64_t{layout->last_record_sectors} * kSector;
    EXPECT_LE(end, made->file_size);
    EXPECT_LE((end - layout->data_offset) / kSector, layout->sized_sectors);
    EXPECT_GT((end - layout->data_offset) / kSector + kLeastPartialRecordSectors, layout->sized_sectors);
    EXPECT_GE(layout->last_record_sectors, kLeastPartialRecordSectors);
  }
}

// Recognising and listing read only the header, the list and each record's first sector: the
// records of a 4 GiB drive (held sparse) are listed in a few hundred small reads.
TEST(HardDiskReads, ListingADriveReadsOnlyItsListAndFirstSectors) {
  Result<NewHardDisk> made = new_hard_disk({std::uint64_t{1} << 23, HardDiskContainer::kHdf, 0x11, false});
  ASSERT_TRUE(made);
  TestFile file(made->file_size);
  file.apply(made->bytes);
  Result<HardDiskLayout> layout = recognise_hard_disk(file);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->records, 5243u);
  EXPECT_LE(file.reads.size(), 3u);
  file.reads.clear();
  std::uint32_t seen = 0, formatted = 0;
  ASSERT_TRUE(each_record(file, *layout, 1, layout->records, [&](const RecordEntry& entry) {
    ++seen;
    formatted += entry.formatted;
    return true;
  }));
  EXPECT_EQ(seen, 5243u);
  EXPECT_EQ(formatted, 5243u);
  std::uint64_t bytes = 0;
  for (const TestFile::Read& read : file.reads) bytes += read.size;
  EXPECT_EQ(file.reads.size(), 5243u + 3u);  // 164 list sectors, 64 at a time
  EXPECT_EQ(bytes, (5243u + 164u) * kSector);
  // A visit that stops stops the reading.
  file.reads.clear();
  ASSERT_TRUE(each_record(file, *layout, 100, 200, [&](const RecordEntry& entry) { return entry.number < 102; }));
  EXPECT_EQ(file.reads.size(), 1u + 3u);
  // A record as a file reads only the record's bytes.
  auto shared = std::make_shared<TestFile>(file);
  shared->reads.clear();
  RecordFile record(shared, *layout, 4000);
  Bytes all(kImageSize);
  ASSERT_TRUE(record.read(0, all));
  EXPECT_EQ(record.size(), kImageSize);
  for (const TestFile::Read& read : shared->reads) {
    EXPECT_GE(read.offset, layout->record_offset(4000));
    EXPECT_LE(read.offset + read.size, layout->record_offset(4000) + kImageSize);
  }
}

// A drive whose geometry says more than the file holds: only the records the file holds are
// counted, and one it cuts into is partial.
TEST(HardDiskRecognition, AFileShorterThanItsDriveHasOnlyTheRecordsItHolds) {
  Drive drive = hdf_drive(0x11, 128, 2, 32, 2 + 1600 * 2 + 700);
  drive.sign(2);
  auto file = drive.file();
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->cut_short);
  EXPECT_EQ(layout->records, 3u);
  EXPECT_EQ(layout->last_record_sectors, 700u);
  Drive shorter = hdf_drive(0x11, 128, 2, 32, 2 + 1600 * 2 + 49);
  shorter.sign(2);
  auto file2 = shorter.file();
  Result<HardDiskLayout> two = recognise_hard_disk(*file2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->records, 2u);
  EXPECT_EQ(two->last_record_sectors, 1600u);
  EXPECT_TRUE(two->cut_short);
}

// The records of one drive opened in turn as images, as a batch over them opens them: each
// reads whole as its own 800K, in the plain order whatever its bytes look like, and reading one
// whole leaves the drive's file open for the next.
TEST(RecordFile, EachRecordOpensAsAnImageOverTheSharedDrive) {
  Drive drive = formatted(hdf_drive(0x11, 128, 2, 32, 8192));
  drive.swap = true;
  Bytes second = pattern_bytes(kImageSize, 5);
  std::memcpy(second.data(), "\x1F\x8B\x08\x00", 4);  // a gzip's signature, which it is not
  for (std::uint64_t s = 0; s < 1600; ++s)
    drive.sector(2 + 1600 + s) = Bytes(second.begin() + s * kSector, second.begin() + (s + 1) * kSector);
  std::shared_ptr<TestFile> file = drive.file();
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  ASSERT_TRUE(layout);
  Bytes image(kImageSize);
  for (std::uint32_t record : {2u, 1u, 2u}) {
    SCOPED_TRACE(record);
    ImageReader reader;
    reader.ask_layout(ImageLayout::kPlain);
    ASSERT_TRUE(reader.open(std::make_unique<RecordFile>(file, *layout, record), "card.hdf", std::nullopt));
    EXPECT_EQ(reader.form().layout, ImageLayout::kPlain);
    EXPECT_EQ(reader.form().container, ImageContainer::kNone);
    ASSERT_TRUE(reader.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)));
    Bytes expected(kImageSize, 0);
    if (record == 2) expected = second;
    else std::memcpy(expected.data() + 232, "BDOS", 4);
    EXPECT_EQ(image, expected);
  }
}

}  // namespace
