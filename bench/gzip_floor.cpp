// The floor for listing many gzip-compressed images: reads each file and inflates only its
// directory prefix with zlib (the first track side, then as far as the directory tracks that
// byte 255 of the first slot names), parsing nothing else. What any listing of compressed
// images must at least pay. Not part of the tests.
//
//   gzip_floor IMAGE.gz...
//
// Prints a sum of the bytes inflated, so that no inflate can be left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long kTrackBytes = 5120;
constexpr long kCylinderBytes = 10240;
unsigned char image[80 * kCylinderBytes];

// Inflates into image until `end` bytes are there; false on bad data.
bool inflate_to(z_stream& z, long end) {
  z.next_out = image + z.total_out;
  z.avail_out = static_cast<uInt>(end - static_cast<long>(z.total_out));
  while (z.avail_out > 0) {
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
  std::vector<unsigned char> file;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    struct stat info {};
    bool ok = fd >= 0 && fstat(fd, &info) == 0;
    file.resize(ok ? static_cast<std::size_t>(info.st_size) : 0);
    ok = ok && read(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    if (fd >= 0) close(fd);
    z_stream z{};
    ok = ok && inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;  // the gzip header read by zlib
    if (ok) {
      z.next_in = file.data();
      z.avail_in = static_cast<uInt>(file.size());
      ok = inflate_to(z, kTrackBytes);
      int kind = image[255];
      int tracks = kind == 255 ? 4 : std::min(4 + kind, 80);
      long end = (tracks - 1) * kCylinderBytes + kTrackBytes;
      ok = ok && inflate_to(z, end);
      if (ok)
        for (long at = 0; at < end; at += 256) sum += image[at];
      inflateEnd(&z);
    }
    if (!ok) ++failed;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return failed == 0 ? 0 : 1;
}
