// An image built with the fixture builder, written in every form, as seeds.
#include "fuzz/forms_seeds.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_forms.h"
#include "image/image_forms.h"
#include "tests/fixture_image.h"

namespace {


void write_seed(const std::filesystem::path& dir, const std::string& file, std::uint8_t name,
                const Bytes& bytes) {
  Bytes seed(bytes.size() + 1);
  seed[0] = name;
  std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
  write_file((dir / file).string(), seed);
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
  write_seed(dir, "plain", 0, image);
  write_seed(dir, "side-major", 1, image_in_form(image, "a.img"));
  write_seed(dir, "side-major-gzip", 2, image_in_form(image, "a.img.gz"));
  write_seed(dir, "zip", 3, image_in_form(image, "a.zip"));
  write_seed(dir, "gzip-in-zip", 3, image_in_form(image, "a.sad.gz.zip"));
  write_seed(dir, "sad", 4, image_in_form(image, "a.sad"));
  write_seed(dir, "edsk", 5, image_in_form(image, "a.edsk"));
  write_seed(dir, "dsk", 0, image_in_form(image, "a.dsk", ImageLayout::kDsk));
  write_seed(dir, "odd-edsk-gzip", 5,
             encode_gzip(new_gzip_header("odd.edsk"), edsk_with_odd_tracks(image, odd)));
  write_seed(dir, "two-images", 3,
             new_zip({{"a.mgt", image_in_form(image, "a.mgt"), false},
                      {"__MACOSX/._a.mgt", {0, 1}, true},
                      {"b.edsk", image_in_form(image, "b.edsk"), true}}));
}
