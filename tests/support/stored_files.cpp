// Images of stored files, built in code.
#include "tests/support/stored_files.h"

#include <algorithm>

// Builds disk images whose files hold seeded pattern bytes, so that a test can make the same bytes
// again and compare. image_with lays its files end to end over sectors already filled with noise,
// carrying the running sector count from one file to the next. The two named images start from a
// plain FixtureImage and leave the placing to store.
FixtureImage noisy_image() {
  FixtureImage image;
  Bytes noise = pattern_bytes(kSectorSize, 99);
  for (auto [track, sector] : FixtureImage::data_sectors(kMapPositions))
    std::ranges::copy(noise, sector_bytes(image.disk(), track, sector).begin());
  return image;
}

FixtureImage image_with(const std::vector<StoredFile>& files, std::size_t skip) {
  FixtureImage image = noisy_image();
  std::size_t used = skip;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::size_t count = file_sector_count(files[i].data.size());
    image.add_file(static_cast<int>(i), files[i].name, files[i].data,
                   FixtureImage::data_sectors(count, used));
    used += count;
  }
  return image;
}

namespace {

// 501 bytes fill the first sector and 510 more fill the second (1011), so 502 and 1012 each spill
// one byte into another.
const std::vector<std::size_t> kLengths = {0,     1,     500,   501,   502,  1011,
                                           1012,  16383, 16384, 16385, 100000};

}  // namespace

std::vector<StoredFile> files_of_each_length() {
  std::vector<StoredFile> files;
  for (std::size_t length : kLengths)
    files.push_back({"L" + std::to_string(length),
                     pattern_bytes(length, static_cast<std::uint32_t>(length) + 7)});
  return files;
}

FixtureImage two_files() {
  FixtureImage image;
  image.store("ALPHA", pattern_bytes(1200, 1));
  image.store("BETA", pattern_bytes(600, 2));
  return image;
}

FixtureImage three_files() {
  FixtureImage image = two_files();
  image.store("\x01ODD", pattern_bytes(100, 3));
  return image;
}
