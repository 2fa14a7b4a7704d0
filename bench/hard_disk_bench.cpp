// Figures of hard-disk images, through the library as a command will use it:
//
//   hard_disk_bench FOLDER [RUNS]
//
// makes sparse HDF images of 1 GiB and 4 GiB in FOLDER with every record formatted, then
// prints: the time to open the 4 GiB image and list its records (the median of RUNS, 20 by
// default); the peak resident memory of listing every record's directory, one process for each
// image, as a stream ls of all records' files reads them; and the bytes written (as the system
// counts what a process passes to write) by one change of a record in place, whole and small.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "host/image_journal.h"
#include "image/hard_disk.h"

namespace {

[[noreturn]] void stop(const std::string& why) {
  std::fprintf(stderr, "hard_disk_bench: %s\n", why.c_str());
  std::exit(1);
}

std::string make_image(const std::string& folder, const std::string& name, std::uint64_t bytes) {
  std::string path = folder + "/" + name;
  Result<NewHardDisk> disk = new_hard_disk({bytes / kHardSectorSize, HardDiskContainer::kHdf,
                                            kHdfRevision11, false});
  if (!disk) stop(disk.failure().message);
  std::vector<PlacedBytes> placed;
  for (const ByteChange& change : disk->bytes) placed.push_back({change.offset, change.bytes});
  if (Status written = write_sparse_file(path, disk->file_size, placed); !written)
    stop(written.failure().message);
  return path;
}

std::shared_ptr<FileReader> open_reader(const std::string& path) {
  Result<std::unique_ptr<HostFileReader>> file = HostFileReader::at(path);
  if (!file) stop(file.failure().message);
  return std::move(*file);
}

// Opens the image and lists every record: the count, and the time in milliseconds.
double list_records(const std::string& path, std::uint32_t& records) {
  auto started = std::chrono::steady_clock::now();
  std::shared_ptr<FileReader> file = open_reader(path);
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  if (!layout) stop(layout.failure().message);
  records = 0;
  std::size_t names = 0;
  Status listed = each_record(*file, *layout, 1, layout->records, [&](const RecordEntry& entry) {
    ++records;
    names += entry.name.size() + entry.formatted;
    return true;
  });
  if (!listed) stop(listed.failure().message);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Every record's 4 directory tracks (side 0 of cylinders 0 to 3), read as a listing of its
// files reads them, through the record as a file; the peak resident memory in KiB.
long directories_peak(const std::string& path, std::uint32_t& records) {
  std::shared_ptr<FileReader> file = open_reader(path);
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  if (!layout) stop(layout.failure().message);
  std::vector<std::uint8_t> track(kTrackSideSize);
  std::uint64_t sum = 0;
  for (records = 1; records <= layout->records; ++records) {
    RecordFile record(file, *layout, records);
    for (std::size_t cylinder = 0; cylinder < 4; ++cylinder) {
      if (Status read = record.read(cylinder * kCylinderSize, track); !read) stop(read.failure().message);
      sum += track[232];
    }
  }
  --records;
  if (sum == 0) stop("no record was formatted");
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long peak_in_child(const std::string& path, std::uint32_t& records) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) stop("no pipe");
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    long values[2];
    std::uint32_t count = 0;
    values[0] = directories_peak(path, count);
    values[1] = count;
    if (write(pipe_ends[1], values, sizeof values) != sizeof values) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  long values[2] = {0, 0};
  if (read(pipe_ends[0], values, sizeof values) != sizeof values) stop("the child said nothing");
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  records = static_cast<std::uint32_t>(values[1]);
  return values[0];
}

// What the system counts as written by this process so far (write and pwrite, in bytes).
std::uint64_t bytes_written() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

// Changes sectors of record 2 (all of them, or 3) and its name in place; the bytes written.
std::uint64_t change_written(const std::string& path, bool whole) {
  std::shared_ptr<FileReader> file = open_reader(path);
  Result<HardDiskLayout> layout = recognise_hard_disk(*file);
  if (!layout) stop(layout.failure().message);
  std::vector<std::uint8_t> before(kImageSize), after;
  if (Status read = read_record(*file, *layout, 2, 0, before); !read) stop(read.failure().message);
  after = before;
  std::size_t sectors = whole ? kImageSectors : 3;
  for (std::size_t s = 0; s < sectors; ++s) after[s * kSectorSize + 100] ^= 0xFF;
  auto changes = record_changes(*layout, 2, std::span<const std::uint8_t, kImageSize>(before),
                                std::span<const std::uint8_t, kImageSize>(after));
  if (!changes) stop(changes.failure().message);
  Result<ByteChange> name = name_change(*layout, 2, whole ? "WHOLE" : "SMALL");
  if (!name) stop(name.failure().message);
  changes->push_back(*name);
  std::vector<PlacedBytes> placed;
  for (const ByteChange& change : *changes) placed.push_back({change.offset, change.bytes});
  ImageLock lock;
  if (Status locked = lock_image_file(path, lock); !locked) stop(locked.failure().message);
  Result<JournalRecovery> recovered = recover_image_journal(path, lock);
  if (!recovered) stop(recovered.failure().message);
  std::uint64_t was = bytes_written();
  if (Status changed = change_image_in_place(path, lock, placed); !changed)
    stop(changed.failure().message);
  return bytes_written() - was;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) stop("usage: hard_disk_bench FOLDER [RUNS]");
  std::string folder = argv[1];
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  std::string small = make_image(folder, "card-1g.hdf", std::uint64_t{1} << 30);
  std::string large = make_image(folder, "card-4g.hdf", std::uint64_t{4} << 30);

  std::vector<double> times;
  std::uint32_t records = 0;
  for (int run = 0; run < runs; ++run) times.push_back(list_records(large, records));
  std::ranges::sort(times);
  std::printf("open and list the %u records of a 4 GiB image: median %.2f ms (fastest %.2f, "
              "slowest %.2f, %d runs)\n",
              records, times[times.size() / 2], times.front(), times.back(), runs);

  std::uint32_t small_records = 0, large_records = 0;
  long small_peak = peak_in_child(small, small_records);
  long large_peak = peak_in_child(large, large_records);
  std::printf("every record's directory read: peak resident memory %ld KiB for %u records "
              "(1 GiB), %ld KiB for %u records (4 GiB): ratio %.3f\n",
              small_peak, small_records, large_peak, large_records,
              static_cast<double>(large_peak) / static_cast<double>(small_peak));

  std::printf("one change in place, every sector of a record and its name: %llu bytes written\n",
              static_cast<unsigned long long>(change_written(large, true)));
  std::printf("one change in place, 3 sectors of a record and its name: %llu bytes written\n",
              static_cast<unsigned long long>(change_written(large, false)));
  return 0;
}
