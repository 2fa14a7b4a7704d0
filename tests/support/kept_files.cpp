// The files of an image as each keeps itself.
#include "tests/support/kept_files.h"

#include <gtest/gtest.h>

#include <optional>

#include "fs/file_info.h"
#include "fs/kept_file.h"
#include "tests/support/fixture_image.h"

// Loads the bytes as a disk, lists its files and reads each back by slot index; one that cannot be
// read fails the test and is left out.
std::vector<Kept> kept_files(const Bytes& bytes) {
  FixtureImage image(bytes);
  std::vector<Kept> files;
  for (const FileInfo& info : list_files(image.disk(), false)) {
    std::optional<KeptFile> file = read_kept_file(image.disk(), info.index);
    if (!file) {
      ADD_FAILURE() << "a file cannot be read back";
      continue;
    }
    files.push_back({file->entry, file->header, file->data});
  }
  return files;
}
