// Reading and writing the track forms (HFE v1 and v3, Teledisk normal and advanced, ImageDisk)
// beside the plain image and EDSK: a whole file decoded into the image, a change written back,
// and a new file written, each for one image of this disk.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "image/image_forms.h"
#include "tests/support/fixture_image.h"
#include "tests/support/track_fixture.h"

namespace {

using ImageSpan = std::span<const std::uint8_t, kImageSize>;

const Bytes& disk() {
  static const Bytes image = random_filled_image(5).bytes();
  return image;
}

struct Form {
  const char* name;
  Bytes file;
};

// Each form's file of the same image.
const std::vector<Form>& forms() {
  static const std::vector<Form> all = [] {
    ImageSpan image(disk().data(), kImageSize);
    std::vector<Form> made;
    for (const char* name : {"plain.dsk", "a.edsk", "a.hfe", "a.td0", "a.imd"})
      made.push_back({name, encode_new_image(image, form_of_name(name), name)});
    ImageForm v3 = form_of_name("a.hfe");
    v3.layout = ImageLayout::kHfeV3;
    made.push_back({"v3.hfe", encode_new_image(image, v3, "v3.hfe")});
    made.push_back({"advanced.td0", td0_file(disk(), true)});
    return made;
  }();
  return all;
}

void read_whole(benchmark::State& state) {
  const Form& form = forms()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form.name);
  Bytes image(kImageSize);
  for (auto _ : state) {
    ImageReader reader;
    if (!reader.open_bytes(form.file, form.name, std::nullopt) ||
        !reader.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)))
      state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * form.file.size()));
}

// One sector changed, the file written back (it was read once, outside the timing).
void write_back(benchmark::State& state) {
  const Form& form = forms()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form.name);
  ImageReader reader;
  Bytes image(kImageSize);
  if (!reader.open_bytes(form.file, form.name, std::nullopt) ||
      !reader.read_whole(std::span<std::uint8_t, kImageSize>(image.data(), kImageSize)))
    state.SkipWithError("unreadable");
  image[sector_position(40, 5) + 9] ^= 1;
  for (auto _ : state) {
    Result<std::vector<std::uint8_t>> file = reader.encode(ImageSpan(image.data(), kImageSize));
    if (!file) state.SkipWithError("refused");
    benchmark::DoNotOptimize(file);
  }
}

void write_new(benchmark::State& state) {
  const Form& form = forms()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form.name);
  ImageForm new_form = form_of_name(form.name);
  if (std::string(form.name) == "v3.hfe") new_form.layout = ImageLayout::kHfeV3;
  for (auto _ : state) {
    std::vector<std::uint8_t> file = encode_new_image(ImageSpan(disk().data(), kImageSize), new_form, form.name);
    benchmark::DoNotOptimize(file.data());
  }
}

BENCHMARK(read_whole)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(write_back)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(write_new)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
