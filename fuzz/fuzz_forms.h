// The input of fuzz_forms: its first byte chooses the name the file is read under (the name
// decides the order of 819200 bytes), the rest is the file.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kFuzzFormNames[] = {"disk.dsk", "disk.img", "disk.img.gz",
                                                 "disk.zip", "disk.sad", "disk.edsk"};
inline constexpr std::size_t kFuzzFormNameCount = std::size(kFuzzFormNames);
