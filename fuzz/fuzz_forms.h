// The input of fuzz_forms: its first byte's low 7 bits choose the name the file is read under
// (the name decides the order of 819200 bytes), and its top bit, when clear, asks for a change
// to be written back and read again too; the rest is the file.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kFuzzFormNames[] = {"disk.dsk", "disk.img", "disk.img.gz",
                                                 "disk.zip", "disk.sad", "disk.edsk"};
inline constexpr std::size_t kFuzzFormNameCount = std::size(kFuzzFormNames);
