// In-process benchmarks of the content library's decoders and writers: compressed saves
// decoded (from their stored bytes, and read from a disk), checked and read as every reader
// reads them, and snapshots written as .z80.
#include <benchmark/benchmark.h>

#include <random>

#include "content/screen_pixels.h"
#include "content/snapshot_files.h"
#include "fs/check.h"
#include "fs/compressed_save.h"
#include "fs/file_content.h"
#include "tests/support/compressed_fixture.h"
#include "tests/support/screen_fixture.h"

namespace {

// Content as a program's memory has it: random stretches and runs.
Bytes code_content(std::size_t size) {
  std::mt19937 random(3);
  Bytes content;
  while (content.size() < size) {
    std::size_t n = std::min<std::size_t>(1 + random() % 500, size - content.size());
    if (random() % 2 == 0)
      for (std::size_t i = 0; i < n; ++i) content.push_back(static_cast<std::uint8_t>(random()));
    else
      content.insert(content.end(), n, static_cast<std::uint8_t>(random()));
  }
  return content;
}

// A mode 4 screen: a background with stretches of colour.
Bytes screen_content() {
  Bytes screen(screen_memory(4), 0x77);
  for (std::size_t at = 0; at < screen.size(); at += 997)
    std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(300, screen.size() - at),
                static_cast<std::uint8_t>(at / 997 % 16 * 0x11));
  return screen_file_data(4, screen);
}

void decode(benchmark::State& state, const Bytes& content, const Bytes& stored, SaveMode mode,
            std::uint8_t type) {
  const CompressedFields fields{.mode = mode, .type = type,
                                .length = static_cast<std::uint32_t>(content.size()), .screen_mode = 4};
  for (auto _ : state) benchmark::DoNotOptimize(decode_compressed(stored, fields));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

void BM_DecodeSaveMode2Code(benchmark::State& state) {
  Bytes content = code_content(40000);
  decode(state, content, compress_bytes(content), SaveMode::kBytes, kTypeCode);
}
BENCHMARK(BM_DecodeSaveMode2Code);

void BM_DecodeSaveMode3Screen(benchmark::State& state) {
  Bytes content = screen_content();
  decode(state, content, compress_nibbles(content, 4), SaveMode::kNibbles, kTypeScreen);
}
BENCHMARK(BM_DecodeSaveMode3Screen);

// A screen in save mode 3 found, read from its chain, decoded and drawn.
void BM_DrawSaveMode3ScreenFromDisk(benchmark::State& state) {
  Bytes content = screen_content();
  FixtureImage image;
  add_compressed_file(image, 0, "SCREEN", kTypeScreen, content, compress_nibbles(content, 4),
                      SaveMode::kNibbles, 4);
  for (auto _ : state)
    benchmark::DoNotOptimize(draw_screen_file(image.disk(), image.slot(0), FlashFrame::kFirst));
}
BENCHMARK(BM_DrawSaveMode3ScreenFromDisk);

// check of a disk of every kind of compressed save (11 files: it decodes each to judge it),
// beside check of the same contents saved plainly, which reads no data at all.
void BM_CheckCompressedSaves(benchmark::State& state) {
  std::mt19937 random(1);
  FixtureImage image;
  store_every_kind(image, random);
  for (auto _ : state) benchmark::DoNotOptimize(check_image(image.disk()));
}
BENCHMARK(BM_CheckCompressedSaves);

void BM_CheckSameContentsSavedPlainly(benchmark::State& state) {
  std::mt19937 random(1);
  FixtureImage compressed, image;
  for (const StoredSave& save : store_every_kind(compressed, random)) image.store(save.name, save.content);
  for (auto _ : state) benchmark::DoNotOptimize(check_image(image.disk()));
}
BENCHMARK(BM_CheckSameContentsSavedPlainly);

// get's read of a compressed save's content from the disk, beside its stored bytes alone.
void BM_ReadCompressedContent(benchmark::State& state) {
  std::mt19937 random(1);
  FixtureImage image;
  std::vector<StoredSave> saves = store_every_kind(image, random);
  for (auto _ : state) benchmark::DoNotOptimize(read_file_content(image.disk(), image.slot(0)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * saves[0].content.size()));
}
BENCHMARK(BM_ReadCompressedContent);

void BM_ReadStoredBytes(benchmark::State& state) {
  std::mt19937 random(1);
  FixtureImage image;
  std::vector<StoredSave> saves = store_every_kind(image, random);
  for (auto _ : state) benchmark::DoNotOptimize(read_stored_content(image.disk(), image.slot(0)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * saves[0].stored.size()));
}
BENCHMARK(BM_ReadStoredBytes);

void BM_Snapshot128AsZ80(benchmark::State& state) {
  Bytes data(131073, 0);
  std::array<std::uint8_t, kForeignSnapshotRegistersSize> registers{};
  registers[20] = 0x00;
  registers[21] = 0x80;  // the saved SP at 0x8000
  for (auto _ : state)
    benchmark::DoNotOptimize(emulator_snapshot(kForeignSnapshot128, registers, data, SnapshotFormat::kZ80));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Snapshot128AsZ80);

}  // namespace

BENCHMARK_MAIN();
