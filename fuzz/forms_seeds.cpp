// An image built with the fixture builder, written in every form, as seeds: the forms that are
// the image's bytes as they are as described files (fuzz/fuzz_forms.h), the compressed ones as
// files too.
#include "fuzz/forms_seeds.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_forms.h"
#include "image/image_forms.h"
#include "tests/support/fixture_image.h"
#include "tests/support/track_fixture.h"

namespace {

void write_seed(const std::filesystem::path& dir, const std::string& file, std::uint8_t name,
                const Bytes& bytes) {
  Bytes seed(bytes.size() + 1);
  seed[0] = name;
  std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
  write_file((dir / file).string(), seed);
}

// The described file of image in layout and container: its sectors that are not all zero, and
// the patches given (tag, offset, bytes).
struct SeedPatch {
  std::uint8_t tag;
  std::uint32_t offset;
  Bytes bytes;
};

void write_described(const std::filesystem::path& dir, const std::string& file, ImageLayout layout,
                     std::uint8_t container, const Bytes& image,
                     const std::vector<SeedPatch>& patches = {}) {
  Bytes seed = {kFuzzDescribed,
                static_cast<std::uint8_t>(static_cast<int>(layout) | container << kDescribedContainerShift)};
  for (std::size_t sector = 0; sector < kImageSectors; ++sector) {
    auto first = image.begin() + static_cast<std::ptrdiff_t>(sector * kSectorSize);
    if (std::all_of(first, first + kSectorSize, [](std::uint8_t byte) { return byte == 0; }))
      continue;
    seed.insert(seed.end(), {kDescribedSector, static_cast<std::uint8_t>(sector),
                             static_cast<std::uint8_t>(sector >> 8)});
    seed.insert(seed.end(), first, first + kSectorSize);
  }
  for (const SeedPatch& patch : patches) {
    seed.insert(seed.end(), {patch.tag, static_cast<std::uint8_t>(patch.offset),
                             static_cast<std::uint8_t>(patch.offset >> 8),
                             static_cast<std::uint8_t>(patch.offset >> 16),
                             static_cast<std::uint8_t>(patch.bytes.size())});
    seed.insert(seed.end(), patch.bytes.begin(), patch.bytes.end());
  }
  write_file((dir / file).string(), seed);
}

// The zip with other bytes before it, as a self-extractor's program comes before its zip: its
// offsets moved on by the prefix's size (adjusted, the usual way) or left counting from the
// zip's own start. The zip is one new_zip wrote: no comment, no zip64 records.
Bytes zip_after(const Bytes& prefix, const Bytes& zip, bool adjusted) {
  Bytes out = prefix;
  out.insert(out.end(), zip.begin(), zip.end());
  if (!adjusted || zip.size() < 22) return out;
  auto le32 = [&out](std::size_t at) {
    return std::uint32_t{out[at]} | std::uint32_t{out[at + 1]} << 8 |
           std::uint32_t{out[at + 2]} << 16 | std::uint32_t{out[at + 3]} << 24;
  };
  auto add32 = [&out, &le32](std::size_t at, std::size_t by) {
    std::uint32_t value = le32(at) + static_cast<std::uint32_t>(by);
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::size_t end = out.size() - 22;
  std::size_t entries = out[end + 10] | out[end + 11] << 8;
  std::size_t at = prefix.size() + le32(end + 16);
  for (std::size_t i = 0; i < entries; ++i) {
    add32(at + 42, prefix.size());
    at += 46 + (out[at + 28] | out[at + 29] << 8) + (out[at + 30] | out[at + 31] << 8) +
          (out[at + 32] | out[at + 33] << 8);
  }
  add32(end + 16, prefix.size());
  return out;
}

}  // namespace

void write_forms_seeds(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  FixtureImage fixture;
  fixture.set_kind(1).set_disk_name("SEEDS");
  fixture.store("ONE", pattern_bytes(2000, 1));
  fixture.store("TWO", pattern_bytes(9000, 2));
  const Bytes image = fixture.bytes();
  std::vector<TrackNumber> odd;
  write_described(dir, "plain", ImageLayout::kPlain, kDescribedNoContainer, image);
  write_described(dir, "side-major", ImageLayout::kSideMajor, kDescribedNoContainer, image);
  write_described(dir, "sad", ImageLayout::kSad, kDescribedNoContainer, image);
  write_described(dir, "edsk", ImageLayout::kEdsk, kDescribedNoContainer, image);
  write_described(dir, "dsk", ImageLayout::kDsk, kDescribedNoContainer, image);
  write_described(dir, "described-gzip", ImageLayout::kSideMajor, kDescribedGzip, image);
  write_described(dir, "described-zip", ImageLayout::kEdsk, kDescribedZip, image);
  write_described(dir, "described-gzip-in-zip", ImageLayout::kSad, kDescribedGzipInZip, image);
  // Track 0's first sector numbered 0x20 in its track record: a track the form does not hold
  // whole, kept as it is when the image is written back.
  write_described(dir, "described-edsk-odd-track", ImageLayout::kEdsk, kDescribedNoContainer,
                  image, {{kDescribedLayoutPatch, 0x100 + 0x18 + 2, {0x20}}});
  // The track forms, and each with a sector damaged: an HFE data byte's cells overwritten, a
  // Teledisk check byte changed, an ImageDisk record said to have a CRC error; an HFE v3 with
  // a no-operation, a skip and a weak byte in a gap.
  for (ImageLayout layout : {ImageLayout::kHfe, ImageLayout::kHfeV3, ImageLayout::kTd0, ImageLayout::kImd})
    write_described(dir, layout_name(layout), layout, kDescribedNoContainer, image);
  const std::uint32_t cylinder_2_data = (2 + 49 * 2) * 512 + (1000 / 256) * 512 + 1000 % 256;
  write_described(dir, "described-hfe-bad-sector", ImageLayout::kHfe, kDescribedNoContainer, image,
                  {{kDescribedFilePatch, cylinder_2_data, {0xFF}}});
  write_described(dir, "described-hfe3-opcodes", ImageLayout::kHfeV3, kDescribedNoContainer, image,
                  {{kDescribedFilePatch, 2 * 512 + 203, {0x0F, 0xCF, 0x20, 0x55, 0x2F}}});
  const Bytes td0 = image_in_form(image, "x.td0");
  write_described(dir, "described-td0-bad-check", ImageLayout::kTd0, kDescribedNoContainer, image,
                  {{kDescribedLayoutPatch, 12 + 4 + 5, {static_cast<std::uint8_t>(td0.at(12 + 4 + 5) ^ 0xFF)}}});
  const Bytes imd = image_in_form(image, "x.imd");
  write_described(dir, "described-imd-crc-error", ImageLayout::kImd, kDescribedZip, image,
                  {{kDescribedLayoutPatch, 14 + 5 + 10, {static_cast<std::uint8_t>(imd.at(14 + 5 + 10) + 4)}}});
  write_seed(dir, "tiny-td0", 7, tiny_td0());
  write_seed(dir, "tiny-advanced-td0", 7, tiny_advanced_td0());
  write_seed(dir, "td0-every-kind", 7,
             td0_file(image, true, "Hello TD0",
                      {{1, 1, SectorTweak::kBadCrc}, {2, 2, SectorTweak::kWrongCheck},
                       {3, 3, SectorTweak::kNoData}, {4, 4, SectorTweak::kNotAllocated},
                       {5, 5, SectorTweak::kDeleted}, {6, 6, SectorTweak::kNoId},
                       {7, 7, SectorTweak::kDuplicate}, {8, 8, SectorTweak::kMadeUpId}}));
  write_seed(dir, "imd-every-type", 8,
             imd_file(image, [](TrackNumber track, SectorNumber sector) { return track == 0 && sector <= 9 ? sector - 1 : -1; },
                      true));
  write_seed(dir, "side-major-gzip", 2, image_in_form(image, "a.img.gz"));
  write_seed(dir, "zip", 3, image_in_form(image, "a.zip"));
  write_seed(dir, "gzip-in-zip", 3, image_in_form(image, "a.sad.gz.zip"));
  write_seed(dir, "odd-edsk-gzip", 5,
             encode_gzip(new_gzip_header("odd.edsk"), edsk_with_odd_tracks(image, odd)));
  // A self-extractor's program before the zip, and bytes after its end record: kept by a
  // change as they are.
  Bytes program = pattern_bytes(3000, 3);
  program[0] = 'M';
  program[1] = 'Z';
  Bytes zip = image_in_form(image, "a.zip");
  write_seed(dir, "zip-after-program", 3, zip_after(program, zip, true));
  write_seed(dir, "zip-after-program-unadjusted", 3, zip_after(program, zip, false));
  Bytes trailing = zip;
  for (char c : std::string("signature block")) trailing.push_back(static_cast<std::uint8_t>(c));
  write_seed(dir, "zip-with-bytes-after", 3, trailing);
  // Two members of one name, told apart only by their places, and a third.
  FixtureImage other;
  other.store("OTHER", pattern_bytes(3000, 4));
  write_seed(dir, "two-members-of-one-name", 3,
             new_zip({{"a.dsk", image, true},
                      {"a.dsk", other.bytes(), false},
                      {"b.dsk", image_in_form(other.bytes(), "b.dsk"), true}}));
  write_seed(dir, "two-images", 3,
             new_zip({{"a.mgt", image_in_form(image, "a.mgt"), true},
                      {"__MACOSX/._a.mgt", {0, 1}, false},
                      {"b.edsk", image_in_form(image, "b.edsk"), true}}));
}
