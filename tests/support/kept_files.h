// What the files of an image keep apart from where they lie, for tests of the commands that copy
// files between images and folders with every byte they keep.
#pragma once

#include <vector>

#include "fs/entry_fields.h"
#include "tests/support/test_support.h"

// What a file keeps apart from where it lies: its entry without positions, header and data.
struct Kept {
  EntryBytes entry{};
  HeaderBytes header{};
  Bytes data;
  bool operator==(const Kept&) const = default;
};

// The in-use files of an image in directory order, each as it keeps itself.
std::vector<Kept> kept_files(const Bytes& image);
