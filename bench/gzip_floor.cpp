// The floor for listing many gzip-compressed images: inflates only each file's directory
// prefix with zlib (the first track side, then as far as the directory tracks that byte 255
// of the first slot names), reading only the compressed bytes that takes and parsing nothing
// else. What any listing of compressed images must at least pay. Not part of the tests.
//
//   gzip_floor IMAGE.gz...
//
// Prints a sum of the bytes inflated, so that no inflate can be left out.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr long kTrackBytes = 5120;
constexpr long kCylinderBytes = 10240;
constexpr std::size_t kChunk = 16384;
unsigned char image[80 * kCylinderBytes];
unsigned char input[kChunk];

// Inflates into image until `end` bytes are there, reading the file a chunk at a time as the
// inflating needs it; false on bad data or a read error.
bool inflate_to(int fd, z_stream& z, off_t& read_to, long end) {
  z.next_out = image + z.total_out;
  z.avail_out = static_cast<uInt>(end - static_cast<long>(z.total_out));
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      ssize_t got = pread(fd, input, kChunk, read_to);
      if (got <= 0) return false;
      read_to += got;
      z.next_in = input;
      z.avail_in = static_cast<uInt>(got);
    }
    int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) return static_cast<long>(z.total_out) >= end;
    if (status != Z_OK) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sum = 0;
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    z_stream z{};
    off_t read_to = 0;
    bool ok = fd >= 0 && inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;  // zlib reads the header
    if (ok) {
      ok = inflate_to(fd, z, read_to, kTrackBytes);
      int kind = image[255];
      int tracks = kind == 255 ? 4 : std::min(4 + kind, 80);
      long end = (tracks - 1) * kCylinderBytes + kTrackBytes;
      ok = ok && inflate_to(fd, z, read_to, end);
      if (ok)
        for (long at = 0; at < end; at += 256) sum += image[at];
      inflateEnd(&z);
    }
    if (fd >= 0) close(fd);
    if (!ok) ++failed;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return failed == 0 ? 0 : 1;
}
