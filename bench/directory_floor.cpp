// The floor for listing many images: opens each file and reads its directory tracks, nothing
// more, with one buffer for all. What any listing must at least pay. Not part of the tests.
//
//   directory_floor IMAGE...
//
// Byte 255 of the first slot gives the directory's length: 255 for 4 tracks, otherwise 4 more
// than it says, at most 80. Track t of side 0 starts at t x 10240 and is 5120 bytes long.
// Prints a sum of the bytes read, so that no read can be left out.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr long kTrackBytes = 5120;
constexpr long kCylinderBytes = 10240;
unsigned char buffer[80 * kTrackBytes];

bool read_track(int fd, int track) {
  return pread(fd, buffer + track * kTrackBytes, kTrackBytes, track * kCylinderBytes) ==
         kTrackBytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sum = 0;
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    bool ok = fd >= 0 && read_track(fd, 0);
    int kind = buffer[255];
    int tracks = kind == 255 ? 4 : std::min(4 + kind, 80);
    for (int track = 1; ok && track < tracks; ++track) ok = read_track(fd, track);
    if (fd >= 0) close(fd);
    if (!ok) {
      ++failed;
      continue;
    }
    for (long at = 0; at < tracks * kTrackBytes; at += 256) sum += buffer[at];
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return failed == 0 ? 0 : 1;
}
