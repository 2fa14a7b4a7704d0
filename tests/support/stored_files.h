// Images of stored files for the tests of the commands that read and change them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"

// The most one file can hold on an empty disk with a 4-track directory.
constexpr std::size_t kWholeDisk = std::size_t{kMapPositions} * kSectorDataSize - kHeaderSize;

// A disk whose free sectors hold bytes of their own, so that a wrong sector shows in a copy.
FixtureImage noisy_image();

struct StoredFile {
  std::string name;
  Bytes data;
};

// Stores the files one after another from track 4 sector 1 (after `skip` sectors), in slots 0
// on, on a noisy_image.
FixtureImage image_with(const std::vector<StoredFile>& files, std::size_t skip = 0);

// A file of each length class of the chain: empty, within the first sector, exactly filling
// it, one byte into the next, whole pages and across the end of side 0.
std::vector<StoredFile> files_of_each_length();

// ALPHA, 1200 bytes on track 4 sectors 1 to 3 in slot 0; BETA, 600 bytes on sectors 4 and 5
// in slot 1; both stored as the menu's S stores them.
FixtureImage two_files();

// The same with a third file of one sector whose name holds a control byte.
FixtureImage three_files();
