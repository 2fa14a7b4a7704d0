// End-to-end tests of the collection commands over compressed saves: dupes, grep and catalog
// compare, search and hash the content a save stands for, decoded, so that a file saved
// compressed is the same file as its plain copy; one whose stored bytes do not decode is
// reported and left out.
#include <gtest/gtest.h>

#include <string>

#include "content/digests.h"
#include "fs/layout.h"
#include "tests/compressed_fixture.h"
#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

// Zeros, a run of 40 letters A with a word after it, and zeros: the run and the zeros compress,
// so that neither the letters nor the zeros stand in a save's stored bytes as in its content.
Bytes content_with_a_run() {
  std::string text(40, 'A');
  text += "-FIND-ME";
  Bytes content(300, 0);
  content.insert(content.end(), text.begin(), text.end());
  content.insert(content.end(), 300, 0);
  return content;
}

struct SavedDisk {
  TempDir dir;
  Bytes content = content_with_a_run();
  Bytes stored = compress_bytes(content);

  SavedDisk() {
    FixtureImage image;
    image.add_file(0, "PLAIN", content, FixtureImage::data_sectors(2));
    add_compressed_file(image, 1, "SAVED", kTypeCode, content, stored, SaveMode::kBytes, 1, 2);
    image.save(dir.file("a.dsk"));
    FixtureImage damaged;
    // The stored bytes give more than the entry's length.
    Bytes shorter(content.begin(), content.end() - 10);
    add_compressed_file(damaged, 0, "LONGER", kTypeCode, shorter, stored, SaveMode::kBytes);
    damaged.save(dir.file("b.dsk"));
  }
  ProgramRun run(const std::vector<std::string>& args) const {
    return run_command(args, "", dir.path().string());
  }
};

TEST(CompressedCollection, ASaveIsTheSameFileAsItsPlainCopyToDupesGrepAndCatalog) {
  SavedDisk disk;
  ASSERT_LT(disk.stored.size(), disk.content.size() / 4);
  std::string sha1_text = digest_hex(sha1(disk.content));
  std::string md5_text = digest_hex(md5(disk.content));

  ProgramRun dupes = disk.run({"dupes", "a.dsk"});
  EXPECT_EQ(dupes.exit_code, 0) << dupes.err;
  EXPECT_EQ(dupes.out, "2 files of " + std::to_string(disk.content.size()) + " bytes, SHA-1 " +
                           sha1_text + ":\na.dsk: PLAIN\na.dsk: SAVED\n");

  std::string line = std::string(40, 'A') + "-FIND-ME";
  ProgramRun grep = disk.run({"grep", "AAAAAAAAAA-FIND", "a.dsk"});
  EXPECT_EQ(grep.exit_code, 0) << grep.err;
  EXPECT_EQ(grep.out, "a.dsk: PLAIN: " + line + "\na.dsk: SAVED: " + line + "\n");
  // The run's end and the word, by offset in the content: the save's stored bytes have them
  // elsewhere, after an escape, the byte and a count.
  ProgramRun bytes = disk.run({"grep", "--bytes", "41 41 2D 46", "a.dsk"});
  EXPECT_EQ(bytes.out, "a.dsk: PLAIN: offset 338\na.dsk: SAVED: offset 338\n");

  ProgramRun csv = disk.run({"catalog", "--csv", "-", "a.dsk"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  std::string digests = "," + md5_text + "," + sha1_text + "\n";
  std::size_t first = csv.out.find(digests);
  ASSERT_NE(first, std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(digests, first + 1), std::string::npos) << csv.out;
}

TEST(CompressedCollection, ASaveThatDoesNotDecodeIsReportedAndLeftOut) {
  SavedDisk disk;
  const std::string why = "dskutil: b.dsk: LONGER: the compressed data gives more than the file's "
                          "length of " + std::to_string(disk.content.size() - 10) + " bytes; ";
  ProgramRun dupes = disk.run({"dupes", "a.dsk", "b.dsk"});
  EXPECT_EQ(dupes.exit_code, 1);
  EXPECT_EQ(dupes.err, why + "it is left out\n");
  EXPECT_EQ(dupes.out.find("LONGER"), std::string::npos) << dupes.out;
  ProgramRun csv = disk.run({"catalog", "--csv", "-", "b.dsk"});
  EXPECT_EQ(csv.exit_code, 1);
  EXPECT_EQ(csv.err, why + "it has no digests in the catalogue\n");
  ProgramRun grep = disk.run({"grep", "FIND", "b.dsk"});
  EXPECT_EQ(grep.exit_code, 2);
  EXPECT_EQ(grep.err, why + "only the bytes that could be read are searched\n");
}

}  // namespace
