// In-process benchmarks of the commands, each set beside memcpy of the bytes it must touch.
//
// Every command runs as the menu runs it: on one DiskImage, with its answers read from a
// script and its messages written through a C stream (to /dev/null), as standard output is.
// After the usual Google Benchmark output comes a table of each command's time over the time
// of memcpy of its bytes: the image for N, O and W; the directory for D; the file's bytes for
// S and L. W and L write through a temporary file that is synced before it is renamed: in the
// folder on disk that sync waits for the device; on tmpfs it returns at once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "menu/save_command.h"
#include "menu/load_command.h"
#include "menu/catalogue.h"
#include "menu/image_commands.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBigFileSize = 700 * 1024;
constexpr int kSmallFiles = 40;
constexpr std::size_t kSlotsPerTrack = kSectorsPerTrack * kEntriesPerSector;

// A folder on a memory file system, where a sync costs no I/O; removed at exit.
class TmpfsDir {
 public:
  TmpfsDir() {
    std::string pattern = "/dev/shm/dskutil-bench-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TmpfsDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  bool usable() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Where the benchmarks keep their files: a folder on disk (TMPDIR, else /tmp) and on tmpfs.
struct Folders {
  TempDir disk;
  TmpfsDir tmpfs;
};

Folders& folders() {
  static Folders the_folders;
  return the_folders;
}

// Standard output as the program has it when piped: a fully buffered C stream, here to
// /dev/null so that what is measured is the formatting and buffering, not a terminal.
std::FILE* null_output() {
  static std::FILE* null = std::fopen("/dev/null", "w");
  return null;
}

// A console that answers from `script` and prints to /dev/null.
Console scripted_console(std::string script) {
  Console con = memory_console(std::move(script));
  con.out = null_output();
  return con;
}

// Runs a command once with captured output, to check that it does what is measured.
std::string captured_run(void (*command)(DiskImage&, Console&), DiskImage& disk,
                         const std::string& script) {
  Console con = memory_console(script);
  command(disk, con);
  return con.captured;
}

bool check(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
  return ok;
}

DiskImage blank_image() {
  DiskImage disk;
  if (!allocate_image(disk)) std::abort();
  disk.loaded = true;
  return disk;
}

// A disk whose directory, as long as the kind byte makes it, has a file in every slot.
FixtureImage full_directory(std::uint8_t kind) {
  FixtureImage image;
  image.set_kind(kind).set_disk_name("BENCHDISK");
  int slots = directory_tracks(image.disk()) * static_cast<int>(kSlotsPerTrack);
  for (int index = 0; index < slots; ++index) {
    if (is_data_sector_slot(image.disk(), index)) continue;
    image.add_entry(index, kStoredFileStatus, "FILE" + std::to_string(index), 3,
                    1000 + static_cast<std::uint32_t>(index) * 7);
  }
  image.set_kind(kind);  // slot 0's entry keeps the kind byte of the disk
  return image;
}

// Runs the command once a round, with the same answers each time.
void measure(benchmark::State& state, void (*command)(DiskImage&, Console&), DiskImage& disk,
             const std::string& script, std::size_t bytes) {
  for (auto _ : state) {
    Console con = scripted_console(script);
    command(disk, con);
  }
  if (bytes > 0) state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// ---- Benchmarks of the commands ----

// N of an image whose every page has been written, as after a session's files: each round
// first writes a byte to every page (N hands back only the pages that are not in memory, and
// writes zeros to the others).
void bench_new(benchmark::State& state) {
  DiskImage disk = blank_image();
  constexpr std::size_t kPage = 4096;
  for (auto _ : state) {
    for (std::size_t at = 0; at < kImageSize; at += kPage) disk.bytes[at] = 0xE5;
    Console con = scripted_console("");
    cmd_new(disk, con);
    benchmark::DoNotOptimize(disk.bytes.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}

void bench_open(benchmark::State& state) {
  std::string path = folders().disk.file("cached.dsk");
  FixtureImage image;
  image.set_kind(kSamdosKind);
  image.save(path);
  DiskImage disk = blank_image();
  // The first read puts the file in the page cache; every measured read finds it there.
  if (check(state, captured_run(cmd_open, disk, path + "\n") == "Open file name:.DSK loaded\n",
            "O did not load the image"))
    measure(state, cmd_open, disk, path + "\n", kImageSize);
}

void bench_write(benchmark::State& state, const std::string& path) {
  if (!check(state, !path.empty(), "no such folder")) return;
  DiskImage disk = blank_image();
  if (check(state, captured_run(cmd_write, disk, path + "\n") == "Save file as:OK\n",
            "W did not write the image"))
    measure(state, cmd_write, disk, path + "\n", kImageSize);
}

void bench_directory(benchmark::State& state, std::uint8_t kind) {
  FixtureImage image = full_directory(kind);
  std::string listing = captured_run(cmd_catalogue, image.disk(), "");
  if (!check(state, listing.find(" files, ") != std::string::npos, "D listed nothing")) return;
  measure(state, cmd_catalogue, image.disk(), "", 0);
  state.counters["listing_bytes"] = static_cast<double>(listing.size());
}

// The 40 small files of the S benchmark: 1 KiB to 5 KiB.
std::size_t small_file_size(int index) {
  return 1024 + static_cast<std::size_t>(index) * 4096 / (kSmallFiles - 1);
}

std::size_t small_files_total() {
  std::size_t total = 0;
  for (int i = 0; i < kSmallFiles; ++i) total += small_file_size(i);
  return total;
}

// Stores each file once on a new image, as S through the menu does, and puts the directory
// back (unmeasured) before the next round: its sectors are free again, and every round
// stores into the same sectors.
void bench_save(benchmark::State& state, const std::vector<std::size_t>& sizes) {
  std::string script;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string path = folders().disk.file("host" + std::to_string(i) + ".bin");
    write_file(path, pattern_bytes(sizes[i], static_cast<std::uint32_t>(i)));
    script += path + "\nFILE" + std::to_string(i) + "\n";
  }
  DiskImage disk = blank_image();
  std::vector<std::uint8_t> blank_directory(kBaseDirectoryTracks * kTrackSideSize);
  std::span<std::uint8_t> directory = image_bytes(disk).first(blank_directory.size());
  Console check_con = memory_console(script);
  for (std::size_t i = 0; i < sizes.size(); ++i) cmd_save_into_image(disk, check_con);
  std::size_t stored = 0;
  for (std::size_t at = 0; (at = check_con.captured.find("OK\n", at)) != std::string::npos; ++at)
    ++stored;
  if (!check(state, stored == sizes.size(), "S did not store every file")) return;
  for (auto _ : state) {
    state.PauseTiming();
    std::ranges::copy(blank_directory, directory.begin());
    Console con = scripted_console(script);
    state.ResumeTiming();
    for (std::size_t i = 0; i < sizes.size(); ++i) cmd_save_into_image(disk, con);
  }
}

// L of the 700 KiB file, which the image holds in the sectors S would have given it.
void bench_load(benchmark::State& state, const std::string& path) {
  if (!check(state, !path.empty(), "no such folder")) return;
  Bytes data = pattern_bytes(kBigFileSize, 3);
  FixtureImage image;
  image.add_file(0, "BIG", data, FixtureImage::data_sectors(file_sector_count(data.size())));
  std::string script = "BIG\n" + path + "\n";
  std::string report = captured_run(cmd_load_from_image, image.disk(), script);
  if (check(state, report.find("Length 716800") != std::string::npos && read_file(path) == data,
            "L did not copy the file out"))
    measure(state, cmd_load_from_image, image.disk(), script, kBigFileSize);
}

// ---- memcpy of the same bytes, the yardstick ----

// The two buffers sit half a page apart: on some machines the `rep movsb` that glibc uses for
// copies of a few KiB is many times slower between addresses of the same page offset, and the
// yardstick should be memcpy at its best.
void bench_memcpy(benchmark::State& state) {
  std::size_t size = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kPage = 4096;
  std::vector<std::uint8_t> from_block = pattern_bytes(size + 2 * kPage, 7);
  std::vector<std::uint8_t> to_block(size + 2 * kPage);
  auto page_start = [](std::uint8_t* p) {
    return p + (kPage - reinterpret_cast<std::uintptr_t>(p) % kPage);
  };
  std::uint8_t* from = page_start(from_block.data());
  std::uint8_t* to = page_start(to_block.data()) + kPage / 2;
  for (auto _ : state) {
    std::memcpy(to, from, size);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// ---- Registration and the table of ratios ----

struct Row {
  std::string name;
  std::size_t bytes;  // the bytes the command must touch
};

std::vector<Row>& rows() {
  static std::vector<Row> the_rows;
  return the_rows;
}

const char* const kMemcpy = "memcpy";

std::string memcpy_name(std::size_t bytes) {
  std::string name = kMemcpy;
  name += "/";
  name += std::to_string(bytes);
  return name;
}

void add(const std::string& name, std::size_t bytes, std::function<void(benchmark::State&)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
  rows().push_back({name, bytes});
}

void register_benchmarks() {
  const std::size_t samdos_directory = kBaseDirectoryTracks * kTrackSideSize;
  const std::size_t longest_directory = kMaxDirectoryTracks * kTrackSideSize;
  add("N", kImageSize, bench_new);
  add("O/cached", kImageSize, bench_open);
  add("W/disk_synced", kImageSize,
      [](benchmark::State& s) { bench_write(s, folders().disk.file("written.dsk")); });
  if (folders().tmpfs.usable())
    add("W/tmpfs", kImageSize,
        [](benchmark::State& s) { bench_write(s, folders().tmpfs.file("written.dsk")); });
  add("D/samdos_80_files", samdos_directory,
      [](benchmark::State& s) { bench_directory(s, kSamdosKind); });
  add("D/masterdos_80_tracks", longest_directory, [](benchmark::State& s) {
    bench_directory(s, static_cast<std::uint8_t>(kMaxDirectoryTracks - kBaseDirectoryTracks));
  });

  add("S/700KiB", kBigFileSize,
      [](benchmark::State& s) { bench_save(s, {kBigFileSize}); });
  add("S/40_small_files", small_files_total(), [](benchmark::State& s) {
    std::vector<std::size_t> sizes;
    for (int i = 0; i < kSmallFiles; ++i) sizes.push_back(small_file_size(i));
    bench_save(s, sizes);
  });
  add("L/700KiB/disk_synced", kBigFileSize,
      [](benchmark::State& s) { bench_load(s, folders().disk.file("big.out")); });
  if (folders().tmpfs.usable())
    add("L/700KiB/tmpfs", kBigFileSize,
        [](benchmark::State& s) { bench_load(s, folders().tmpfs.file("big.out")); });

  std::map<std::size_t, bool> sizes;
  for (const Row& row : rows()) sizes[row.bytes] = true;
  for (const auto& [bytes, unused] : sizes)
    benchmark::RegisterBenchmark(kMemcpy, bench_memcpy)
        ->Arg(static_cast<std::int64_t>(bytes))
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

// Keeps the time of each run beside the usual console output; with repetitions, only the
// median is shown and kept.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      shown.push_back(run);
      if (run.error_occurred || run.iterations == 0) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (median) medians_.insert(name);
      if (median || !medians_.contains(name))
        seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(shown);
  }

  void print_ratios() const {
    std::printf("\n%-24s %12s %10s %12s %8s\n", "command", "time (us)", "bytes", "memcpy (us)",
                "ratio");
    for (const Row& row : rows()) {
      auto command = seconds_.find(row.name);
      auto yardstick = seconds_.find(memcpy_name(row.bytes));
      if (command == seconds_.end() || yardstick == seconds_.end()) continue;
      std::printf("%-24s %12.2f %10zu %12.2f %7.2fx\n", row.name.c_str(), command->second * 1e6,
                  row.bytes, yardstick->second * 1e6, command->second / yardstick->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_benchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
