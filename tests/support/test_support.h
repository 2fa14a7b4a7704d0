// Helpers shared by the tests: a temporary folder, whole-file access and byte patterns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fixture asked for what it cannot make: a fault in the test itself. Thrown as
// std::invalid_argument where exceptions exist; where they do not (the WebAssembly build of the
// library's tests), said on standard error before the test program stops.
[[noreturn]] void fixture_misuse(const char* what);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void write_file(const std::string& path, const Bytes& data);
void write_file(const std::string& path, const std::string& text);
Bytes read_file(const std::string& path);
bool file_exists(const std::string& path);

// A byte pattern that differs from sector to sector and from offset to offset.
Bytes pattern_bytes(std::size_t size, std::uint32_t seed);

// The names of the files in a folder.
std::set<std::string> names_in(const std::filesystem::path& folder);
std::set<std::string> names_in(const TempDir& dir);
