// The fuzz target of hard-disk images: any bytes (fuzz/fuzz_hard_disk.h) recognised as a drive
// of BDOS records. Besides running without a sanitizer report, every input is checked for
// this: nothing is read outside the file; a drive's records lie after its list and inside the
// file; the list reads in order; the first and last records read whole; and a change of the
// last record's data and name, written where record_changes and name_change say, reads back
// and leaves the layout and record 1 as they were. A small drive is listed as ls lists it: a
// row for each record between its heading and its counts.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/hard_disk_list.h"
#include "fuzz/fuzz_hard_disk.h"
#include "fuzz/property_failure.h"
#include "image/hard_disk.h"

namespace {

// The input's file: its bytes, zeros after them, and the changes written over both.
class FuzzFile : public FileReader {
 public:
  FuzzFile(std::span<const std::uint8_t> start, std::uint64_t size) : start_(start), size_(size) {}
  std::uint64_t size() const override { return size_; }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > size_ || size_ - offset < into.size()) fail("a read outside the file");
    if (into.empty()) return {};
    std::memset(into.data(), 0, into.size());
    if (offset < start_.size()) {
      std::size_t held = std::min<std::uint64_t>(into.size(), start_.size() - offset);
      std::memcpy(into.data(), start_.data() + offset, held);
    }
    for (const auto& [at, bytes] : written_) {
      std::uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + into.size());
      if (from < to) std::memcpy(into.data() + (from - offset), bytes.data() + (from - at), to - from);
    }
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }
  void write(const ByteChange& change) {
    if (change.offset > size_ || size_ - change.offset < change.bytes.size())
      fail("a change outside the file");
    written_.emplace_back(change.offset, change.bytes);
  }

 private:
  std::span<const std::uint8_t> start_;
  std::uint64_t size_;
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> written_;
};

void check_layout(const HardDiskLayout& layout, std::uint64_t size) {
  if (layout.records > kMostRecords) fail("more records than a drive has");
  if (layout.records == 0) return;
  if (layout.last_record_sectors < kLeastPartialRecordSectors ||
      layout.last_record_sectors > kRecordSectors)
    fail("a last record of a size no record has");
  if (layout.first_record_sector() < 1 + (std::uint64_t{layout.records} + 31) / 32)
    fail("the records overlap their list");
  std::uint64_t end = layout.record_offset(layout.records) +
                      std::uint64_t{layout.last_record_sectors} * kHardSectorSize;
  if (end > size) fail("a record past the file's end");
}

// The first and last few records of the list, in order.
void check_list(FuzzFile& file, const HardDiskLayout& layout) {
  std::uint32_t expected = 1;
  auto visit = [&](const RecordEntry& entry) {
    if (entry.number != expected++) fail("the list out of order");
    if (entry.name.size() > kRecordNameSize || entry.label.size() > kRecordNameSize)
      fail("a name longer than its entry");
    return true;
  };
  if (!each_record(file, layout, 1, 100, visit)) fail("the list does not read");
  if (layout.records > 100) {
    expected = std::max(101u, layout.records - 99);
    if (!each_record(file, layout, expected, layout.records, visit)) fail("the list does not read");
  }
}

// Records enough to list each within a run's time.
constexpr std::uint32_t kMostListedRecords = 64;

void check_listing(FuzzFile& file, const HardDiskLayout& layout) {
  if (layout.records > kMostListedRecords) return;
  std::shared_ptr<FileReader> shared(&file, [](FileReader*) {});
  std::vector<std::string> pieces;
  command_ls_hard_disk(shared, layout, "card.hdf", false,
                       [&](const Report& piece) { pieces.push_back(piece.printed()); });
  if (pieces.size() != layout.records + 2) fail("a listing without a row for each record");
  for (std::uint32_t record = 1; record <= layout.records; ++record) {
    std::string_view row = pieces[record];
    std::size_t start = row.find_first_not_of(' ');
    if (start == std::string_view::npos || !row.substr(start).starts_with(std::to_string(record) + " "))
      fail("a row of the listing that is not its record's");
  }
  (void)command_info_hard_disk(file, layout, "card.hdf", true);
}

void check_change(FuzzFile& file, const HardDiskLayout& layout) {
  static std::vector<std::uint8_t> before(kImageSize), after(kImageSize), first(kImageSize),
      back(kImageSize);
  std::uint32_t last = layout.records;
  if (!read_record(file, layout, 1, 0, first) || !read_record(file, layout, last, 0, before))
    fail("a record does not read");
  after = before;
  after[0] ^= 0x5A;
  after[std::size_t{layout.last_record_sectors} * kHardSectorSize - 1] ^= 0xA5;
  auto changes = record_changes(layout, last, std::span<const std::uint8_t, kImageSize>(before),
                                std::span<const std::uint8_t, kImageSize>(after));
  if (!changes) fail("a change within the record is refused");
  Result<ByteChange> name = name_change(layout, last, "FUZZED");
  if (!name) fail("a name is refused");
  for (const ByteChange& change : *changes) file.write(change);
  file.write(*name);
  Result<HardDiskLayout> again = recognise_hard_disk(file);
  if (!again || again->records != layout.records || again->swapped != layout.swapped)
    fail("a change of the last record changes the layout");
  if (!read_record(file, layout, last, 0, back) || back != after) fail("a change does not read back");
  if (last != 1 && (!read_record(file, layout, 1, 0, back) || back != first))
    fail("a change of the last record changes the first");
  Result<RecordEntry> entry = record_entry(file, layout, last);
  if (!entry || entry->name != "FUZZED") fail("a name does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::span<const std::uint8_t> start(data + 1, size - 1);
  std::uint64_t file_size = start.size();
  if ((data[0] & 1) == kFuzzZerosAfter) {
    if (size < 5) return 0;
    std::uint64_t zeros = 0;
    for (int i = 3; i >= 0; --i) zeros = (zeros << 8) | data[1 + i];
    start = start.subspan(4);
    file_size = start.size() + std::min(zeros, kMostFuzzZeroSectors) * kHardSectorSize;
  }
  FuzzFile file(start, file_size);
  Result<HardDiskLayout> layout = recognise_hard_disk(file);
  if (!layout) return 0;
  check_layout(*layout, file_size);
  if (layout->records == 0) return 0;
  check_list(file, *layout);
  check_listing(file, *layout);
  check_change(file, *layout);
  return 0;
}
