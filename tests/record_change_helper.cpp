// A small program that changes one record of a hard-disk image through the library, over and
// over, for the test that kills it at random moments (record_kill_test.cpp):
//
//   record_change_helper IMAGE RECORD ROUNDS
//
// It takes the image's lock, recovers what a killed run left, then ROUNDS times turns the
// record from one of two contents to the other, naming it after its contents in the list in
// the same change ("FIRST" or "SECOND"). ROUNDS 0 only recovers. It prints what recovery found
// (none, undone or dropped) and exits 0; anything else exits 1 with the reason.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "host/image_journal.h"
#include "host/image_lock.h"
#include "image/hard_disk.h"
#include "tests/support/record_contents.h"

namespace {

int stop(const std::string& why) {
  std::fprintf(stderr, "record_change_helper: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return stop("usage: record_change_helper IMAGE RECORD ROUNDS");
  std::string path = argv[1];
  auto record = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  long rounds = std::strtol(argv[3], nullptr, 10);
  ImageLock lock;
  if (Status locked = lock_image_file(path, lock); !locked) return stop(locked.failure().message);
  Result<JournalRecovery> recovered = recover_image_journal(path, lock);
  if (!recovered) return stop(recovered.failure().message);
  const char* found[] = {"none", "undone", "dropped"};
  std::printf("%s\n", found[static_cast<int>(*recovered)]);
  std::fflush(stdout);

  Result<std::unique_ptr<HostFileReader>> opened = HostFileReader::at(path);
  if (!opened) return stop(opened.failure().message);
  FileReader& file = **opened;
  Result<HardDiskLayout> layout = recognise_hard_disk(file);
  if (!layout) return stop(layout.failure().message);
  const std::vector<std::uint8_t> contents[2] = {record_contents(record, 0), record_contents(record, 1)};
  std::vector<std::uint8_t> now(kImageSize);
  for (long round = 0; round < rounds; ++round) {
    if (Status read = read_record(file, *layout, record, 0, now); !read)
      return stop(read.failure().message);
    int next = now == contents[0] ? 1 : 0;
    auto changes = record_changes(*layout, record, std::span<const std::uint8_t, kImageSize>(now),
                                  std::span<const std::uint8_t, kImageSize>(contents[next]));
    if (!changes) return stop(changes.failure().message);
    Result<ByteChange> name = name_change(*layout, record, kRecordContentNames[next]);
    if (!name) return stop(name.failure().message);
    changes->push_back(std::move(*name));
    std::vector<PlacedBytes> placed;
    for (const ByteChange& change : *changes) placed.push_back({change.offset, change.bytes});
    if (Status changed = change_image_in_place(path, lock, placed); !changed)
      return stop(changed.failure().message);
  }
  return 0;
}
