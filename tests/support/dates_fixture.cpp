// Dated files, built in code, and their date bytes.
#include "tests/support/dates_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fs/layout.h"

namespace {

// Gives tests a disk with five dated files and reads the date bytes back from the image's raw
// bytes. dated_image adds a file and then overwrites the date in its slot through set_date, whose
// entry is a view into the image. The readers take the directory as consecutive entries from byte
// 0.
void set_date(DirectoryEntry entry, const DateBytes& bytes) {
  std::ranges::copy(bytes, entry.begin() + kEntryDate);
}

}  // namespace

FixtureImage dated_image() {
  FixtureImage image;
  image.add_file(0, "MASTERDOS", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  // In decimal 4, 10, 25, 0, 48, so it differs from BDOS's plain form just in the year: 25 against
  // 125.
  set_date(image.slot(0), {0x04, 0x0A, 0x19, 0x00, 0x30});
  image.add_file(1, "BDOS", pattern_bytes(100, 2), FixtureImage::data_sectors(1, 1));
  set_date(image.slot(1), {4, 10, 125, 0, 48});
  image.add_file(2, "PACKED", pattern_bytes(100, 3), FixtureImage::data_sectors(1, 2));
  // Month 10 sits three bits up under a set top bit.
  set_date(image.slot(2), {4, 0x80 | 10 << 3, 125, 0, 6 << 5 | 15});  // 00:48:30
  image.add_file(3, "FEB31", pattern_bytes(100, 4), FixtureImage::data_sectors(1, 3));
  set_date(image.slot(3), {31, 2, 25, 12, 0});
  image.add_file(4, "HOUR24", pattern_bytes(100, 5), FixtureImage::data_sectors(1, 4));
  set_date(image.slot(4), {1, 1, 25, 24, 0});
  return image;
}

DateBytes date_bytes(const Bytes& image, int slot) {
  DateBytes bytes;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(slot * kEntrySize + kEntryDate), 5,
              bytes.begin());
  return bytes;
}

DateBytes date_bytes_of(const Bytes& image, const std::string& name) {
  std::string padded = name;
  // Cuts a longer name as well as padding a shorter one.
  padded.resize(kEntryNameSize, ' ');
  for (int slot = 0; slot < 80; ++slot) {
    const std::uint8_t* entry = image.data() + static_cast<std::size_t>(slot) * kEntrySize;
    if (entry[kEntryStatus] != 0 && std::equal(padded.begin(), padded.end(), entry + kEntryName))
      return date_bytes(image, slot);
  }
  // Marks the test failed but lets it run on, with five zeros as the date.
  ADD_FAILURE() << name << " is not in the directory";
  return {};
}
