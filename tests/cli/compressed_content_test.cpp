// Compressed saves across the commands that read a file's content, a theme of its own: screen
// draws a SCREEN$ file saved in save mode 2 or 3 exactly as its plain copy, and refuses a damaged
// one with the reason; dupes, grep and catalog compare, search and hash the content a save
// stands for, decoded, so that it is the same file as its plain copy, and one whose stored bytes
// do not decode is reported and left out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "content/digests.h"
#include "fs/layout.h"
#include "tests/support/compressed_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

// A picture as screens have it: a background of one colour, stretches of others and of noise;
// with line changes in its palette area.
Bytes picture(int mode, std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t size = screen_memory(mode);
  auto colour = [&] { return static_cast<std::uint8_t>(random() % 16 * 0x11); };
  Bytes screen(size, colour());
  for (int stretch = 0; stretch < 40; ++stretch) {
    std::size_t at = random() % size, n = std::min<std::size_t>(1 + random() % 400, size - at);
    std::uint8_t fill = colour();
    bool noise = random() % 3 == 0;
    for (std::size_t i = at; i < at + n; ++i) screen[i] = noise ? static_cast<std::uint8_t>(random()) : fill;
  }
  std::array<std::uint8_t, 16> table_a = startup_table(mode), table_b = table_a;
  table_b[2] = 0x5D;
  return screen_file_data(mode, screen, table_a, table_b, {{30, 2, 0x1E, 0x61}, {100, 0, 0x7F, 0x00}});
}

ProgramRun draw(const TempDir& dir, const std::string& name) {
  return run_command({"screen", "-o", "-", "screens.dsk", name}, "", dir.path().string());
}

TEST(CompressedSaveCommand, ScreensInEitherSaveModeDrawAsTheirPlainCopy) {
  TempDir dir;
  FixtureImage image;
  std::size_t used = 0;
  int slot = 0;
  std::vector<std::pair<std::string, std::string>> pairs;  // a compressed save and its plain copy
  for (int mode = 1; mode <= 4; ++mode) {
    Bytes plain = picture(mode, static_cast<std::uint32_t>(mode));
    std::string m = std::to_string(mode);
    std::size_t plain_sectors = add_screen_file(image, slot++, "PLAIN" + m, mode, plain, StoredPacking::kPlain, used);
    used += plain_sectors;
    std::size_t sectors[2];
    used += sectors[0] = add_compressed_file(image, slot++, "SAVE2_" + m, kTypeScreen, plain,
                                             compress_bytes(plain), SaveMode::kBytes, mode, used);
    used += sectors[1] = add_compressed_file(
        image, slot++, "SAVE3_" + m, kTypeScreen, plain,
        compress_nibbles(plain, mode, {.escape = static_cast<std::uint8_t>(mode * 3), .shortest_run = 4,
                                       .end_bytes_before_palette = 1}),
        SaveMode::kNibbles, mode, used);
    ASSERT_LT(sectors[0], plain_sectors);
    ASSERT_LT(sectors[1], plain_sectors);
    pairs.emplace_back("SAVE2_" + m, "PLAIN" + m);
    pairs.emplace_back("SAVE3_" + m, "PLAIN" + m);
  }
  image.save(dir.file("screens.dsk"));
  for (const auto& [compressed, plain] : pairs) {
    ProgramRun want = draw(dir, plain), got = draw(dir, compressed);
    ASSERT_EQ(want.exit_code, 0) << want.err;
    ASSERT_EQ(got.exit_code, 0) << compressed << ": " << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(got.raw_out == want.raw_out) << compressed << " does not draw as " << plain;
  }
}

// Damaged compressed saves: the chain cut short or broken before the stored bytes end, a block
// that gives more than the length, a palette area shorter than the length. Each is refused
// with the reason, exit status 1, and no picture written.
TEST(CompressedSaveCommand, DamagedScreensAreRefusedWithTheReason) {
  TempDir dir;
  FixtureImage image;
  Bytes plain = picture(4, 9);
  Bytes stored = compress_bytes(plain);
  std::size_t sectors = file_sector_count(stored.size());
  ASSERT_GE(sectors, 3u);
  std::size_t used = 0;
  auto add = [&](int index, const std::string& name, const Bytes& content, const Bytes& bytes, SaveMode mode) {
    std::pair<TrackNumber, SectorNumber> first = FixtureImage::data_sectors(1, used)[0];
    used += add_compressed_file(image, index, name, kTypeScreen, content, bytes, mode, 4, used);
    return first;
  };
  image.set_link(add(0, "CUT", plain, stored, SaveMode::kBytes), {0, 0});
  std::pair<TrackNumber, SectorNumber> broken = add(1, "BROKEN", plain, stored, SaveMode::kBytes);
  image.set_link(broken, {90, 1});
  add(2, "LONGER", Bytes(plain.begin(), plain.end() - 41), stored, SaveMode::kBytes);
  Bytes more = plain;
  more.insert(more.end() - 1, {10, 1, 2, 3});
  add(3, "SHORTER", more, compress_nibbles(plain, 4), SaveMode::kNibbles);
  image.save(dir.file("screens.dsk"));

  struct Case {
    const char* name;
    std::string reason;
  };
  const Case cases[] = {
      {"CUT", "the compressed data ends before the file does"},
      {"BROKEN", "the link after track " + std::to_string(broken.first) + " sector " +
                     std::to_string(broken.second) + " names no sector (track 90 sector 1); the chain has 1 sector where the "
                     "length needs 2"},
      {"LONGER", "the compressed data gives more than the file's length of " +
                     std::to_string(plain.size() - 41) + " bytes"},
      {"SHORTER", "the compressed screen and its palette area give " + std::to_string(plain.size()) +
                      " bytes, fewer than the file's length of " + std::to_string(more.size())},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_command({"screen", "screens.dsk", c.name}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, "dskutil: screens.dsk: " + std::string(c.name) + ": " + c.reason +
                           "; nothing is written\n");
    EXPECT_FALSE(file_exists(dir.file(std::string(c.name) + ".png"))) << c.name;
  }
}

}  // namespace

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
