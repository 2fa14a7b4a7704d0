// Shared test helpers.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>

#if defined(__wasi__)
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

// Gives the tests their temporary folders, whole-file access and repeatable bytes. The file
// functions exist twice with the same signatures, over POSIX and C calls under WASI and over
// std::filesystem and streams elsewhere, so a change to one set usually needs its match in the
// other. A TempDir makes its folder when constructed and clears it when destroyed, so paths taken
// from it must not be used after that. A write that fails is recorded as a gtest failure, while a
// file that cannot be opened for reading gives empty bytes.
[[noreturn]] void fixture_misuse(const char* what) {
#if defined(__cpp_exceptions)
  throw std::invalid_argument(what);
#else
  std::fprintf(stderr, "a fixture cannot be made: %s\n", what);
  std::abort();
#endif
}

#if defined(__wasi__)

// The WebAssembly build of the library's tests, run under node: its C library reaches the
// folders node hands it (/tmp), through the POSIX calls; its C++ library has no file streams
// and none of std::filesystem's operations.

TempDir::TempDir() {
  static unsigned counter = 0;
  for (;;) {
    std::string candidate = "/tmp/dskutil-test-" + std::to_string(std::random_device()()) + "-" +
                            std::to_string(counter++);
    // mkdir both tests the name and claims it, so two programs running at once cannot end up with
    // one folder.
    if (mkdir(candidate.c_str(), 0700) == 0) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another try; with any other error the loop would never
    // end.
    if (errno != EEXIST) {
      std::fprintf(stderr, "cannot make a folder in /tmp: %s\n", std::strerror(errno));
      std::abort();
    }
  }
}

TempDir::~TempDir() {
  // The tests of the library make files only, one level deep.
  for (const std::string& name : names_in(path_)) unlink((path_ / name).c_str());
  // rmdir takes only an empty folder, so the files have to be unlinked first.
  rmdir(path_.c_str());
}

void write_file(const std::string& path, const Bytes& data) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  // A gtest ASSERT returns from this function only, which is why it returns void; the calling test
  // runs on with the failure recorded.
  ASSERT_NE(out, nullptr) << "cannot write " << path;
  bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
  // fclose stands first so that the file is closed even after a short write, and its result shows
  // errors that appear only when the buffer is flushed.
  ASSERT_TRUE(std::fclose(out) == 0 && written) << "cannot write " << path;
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

Bytes read_file(const std::string& path) {
  Bytes bytes;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return bytes;
  std::uint8_t buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(in);
  return bytes;
}

bool file_exists(const std::string& path) {
  struct stat info;
  // lstat looks at a link itself, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  if (DIR* items = opendir(folder.c_str())) {
    while (const dirent* item = readdir(items))
      if (std::string_view(item->d_name) != "." && std::string_view(item->d_name) != "..")
        names.insert(item->d_name);
    closedir(items);
  }
  return names;
}

#else

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    fs::path candidate = fs::temp_directory_path() /
                         ("dskutil-test-" + std::to_string(random()) + "-" +
                          std::to_string(counter++));
    // False means the folder was there already, and the next name is tried; other errors throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the owner's rights from the folder, and without them its contents could
  // not be removed. Errors go to `ignored` because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file and an empty one both give no bytes; file_exists tells them apart.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    names.insert(item.path().filename().string());
  return names;
}

#endif

Bytes pattern_bytes(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on each platform; seed 0
  // starts from state 1.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat quickly: the lowest
    // merely alternates.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

std::set<std::string> names_in(const TempDir& dir) { return names_in(dir.path()); }
