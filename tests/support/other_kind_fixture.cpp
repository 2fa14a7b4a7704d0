// Disk files of other kinds.
#include "tests/support/other_kind_fixture.h"

#include <algorithm>
#include <cstring>

#include "image/disk_image.h"

namespace {

constexpr char kEdskSignature[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr char kTrackSignature[] = "Track-Info\r\n";  // with its terminating zero
constexpr std::size_t kHeader = 256;
constexpr std::uint8_t kFiller = 0xE5;

void put_le16(Bytes& bytes, std::size_t at, std::size_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

Bytes edsk_of_shape(const OtherTrackShape& shape, SectorFill fill) {
  const std::size_t sector_size = std::size_t{128} << shape.size_code;
  const std::size_t block =
      shape.formatted ? kHeader + static_cast<std::size_t>(shape.sectors) * sector_size : 0;
  Bytes file(kHeader, 0);
  std::memcpy(file.data(), kEdskSignature, sizeof kEdskSignature - 1);
  std::memcpy(&file[0x22], "another\0", 8);
  file[0x30] = kCylinders;
  file[0x31] = kSides;
  for (int track = 0; track < kCylinders * kSides; ++track)
    file[0x34 + static_cast<std::size_t>(track)] = static_cast<std::uint8_t>((block + 255) / 256);
  if (!shape.formatted) return file;
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    for (int side = 0; side < kSides; ++side) {
      Bytes track(kHeader + static_cast<std::size_t>(shape.sectors) * sector_size, kFiller);
      std::fill_n(track.begin(), kHeader, std::uint8_t{0});
      std::memcpy(track.data(), kTrackSignature, sizeof kTrackSignature);
      track[0x10] = static_cast<std::uint8_t>(cylinder);
      track[0x11] = static_cast<std::uint8_t>(side);
      track[0x12] = 1;
      track[0x14] = shape.size_code;
      track[0x15] = static_cast<std::uint8_t>(shape.sectors);
      track[0x16] = 0x4E;
      track[0x17] = kFiller;
      for (int i = 0; i < shape.sectors; ++i) {
        std::size_t info = 0x18 + static_cast<std::size_t>(i) * 8;
        int id = shape.first_id + i;
        track[info] = static_cast<std::uint8_t>(cylinder);
        track[info + 1] = static_cast<std::uint8_t>(side);
        track[info + 2] = static_cast<std::uint8_t>(id);
        track[info + 3] = shape.size_code;
        put_le16(track, info + 6, sector_size);
        if (fill == nullptr) continue;
        std::size_t data = kHeader + static_cast<std::size_t>(i) * sector_size;
        for (std::size_t offset = 0; offset < sector_size; ++offset)
          track[data + offset] = fill(cylinder, side, id, offset);
      }
      track.resize((track.size() + 255) / 256 * 256, 0);
      file.insert(file.end(), track.begin(), track.end());
    }
  return file;
}

Bytes other_system_plain_image(bool boot_sector) {
  if (!boot_sector) return Bytes(kImageSize, kFiller);
  Bytes image(kImageSize, 0);
  // A boot sector as a PC formats an 800 K disk of 80 cylinders, 2 sides and 10 sectors: a
  // jump, the OEM name, then the parameter block (512-byte sectors, 2 per cluster, 1 reserved,
  // 2 FATs, 112 root entries, 1600 sectors, media F9, 3 sectors a FAT, 10 a track, 2 heads).
  const std::uint8_t start[] = {0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0',
                                0x00, 0x02, 0x02, 0x01, 0x00, 0x02, 0x70, 0x00, 0x40, 0x06,
                                0xF9, 0x03, 0x00, 0x0A, 0x00, 0x02, 0x00};
  std::copy(std::begin(start), std::end(start), image.begin());
  image[510] = 0x55;
  image[511] = 0xAA;
  // The first FAT, in the second sector: the media byte, then two clusters' worth of end marks.
  const std::uint8_t fat[] = {0xF9, 0xFF, 0xFF, 0xFF, 0x0F};
  std::copy(std::begin(fat), std::end(fat), image.begin() + 512);
  return image;
}
