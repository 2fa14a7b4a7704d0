// unpack's core: every file through the sink in directory order, the manifest last, and no
// more than one file's data held at a time.
#include "commands/unpack.h"

#include <gtest/gtest.h>

#include "fs/kept_file.h"
#include "tests/support/fixture_image.h"

namespace {

// A sink that keeps the files and refuses the `fails`th write (counting from 0).
class CountingSink : public KeptFiles {
 public:
  explicit CountingSink(std::size_t fails = SIZE_MAX) : fails_(fails) {}
  Status folder(std::span<const std::string> parts) override {
    if (writes_++ == fails_) return fail("cannot make the folder 'out/x': no room");
    return KeptFiles::folder(parts);
  }
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override {
    if (writes_++ == fails_) return fail("cannot write 'out/x': no room");
    return KeptFiles::file(parts, bytes);
  }

 private:
  std::size_t fails_;
  std::size_t writes_ = 0;
};

TEST(Unpack, EveryFileInDirectoryOrderThenTheManifest) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    FixtureImage image = random_filled_image(seed);
    Report refused;
    std::optional<Archive> archive = unpack_archive(image.disk(), "r.dsk", {}, refused);
    ASSERT_TRUE(archive) << seed;
    // The archive keeps no file's data: each is read again as it is written.
    for (const ArchivedFile& file : archive->files) EXPECT_TRUE(file.file.data.empty()) << seed;
    CountingSink sink;
    Report report = command_unpack(image.disk(), "r.dsk", *archive, sink);
    EXPECT_TRUE(report.ok()) << seed;
    ASSERT_EQ(sink.kept.size(), archive->files.size() + 1) << seed;
    for (std::size_t i = 0; i < archive->files.size(); ++i) {
      EXPECT_EQ(sink.kept[i].bytes, read_kept_file(image.disk(), archive->files[i].slot)->data);
      EXPECT_EQ(sink.kept[i].parts.back(), archive->files[i].host_name);
    }
    const KeptFiles::Kept& manifest = sink.kept.back();
    EXPECT_EQ(manifest.parts, std::vector<std::string>{"manifest.json"});
    EXPECT_EQ(std::string(manifest.bytes.begin(), manifest.bytes.end()),
              manifest_text(image.disk(), *archive));
  }
}

// Chains that all run round one loop: refused unless salvaged, and salvaged with each file's
// bytes before the break, none of them held by the archive.
TEST(Unpack, LoopedChainsAreSalvagedOneFileAtATime) {
  FixtureImage image;
  for (int index = 0; index < 40; ++index)
    image.add_file(index, "F" + std::to_string(index), pattern_bytes(2000, index), FixtureImage::data_sectors(4));
  image.set_link({4, 4}, {4, 1});  // every chain: 4 sectors and back to the first
  for (int index = 0; index < 40; ++index) {
    DirectoryEntry entry = image.slot(index);
    entry[kEntryLengthPages] = 0;
    entry[kEntryLengthRemainder] = 0x00;
    entry[kEntryLengthRemainder + 1] = 0x30;  // 12288 bytes: more than the loop holds
  }
  Report refused;
  EXPECT_FALSE(unpack_archive(image.disk(), "l.dsk", {}, refused));
  EXPECT_EQ(refused.notices().size(), 41u);
  EXPECT_EQ(notice_text(refused.notices().back()),
            "l.dsk: 40 files' sector chains are damaged; nothing is unpacked (--salvage writes "
            "every file, and of a damaged one the bytes before the break)");

  Report planned;
  std::optional<Archive> archive = unpack_archive(image.disk(), "l.dsk", {.salvage = true}, planned);
  ASSERT_TRUE(archive);
  EXPECT_TRUE(planned.ok());
  for (const ArchivedFile& file : archive->files) EXPECT_TRUE(file.file.data.empty());
  CountingSink sink;
  Report report = command_unpack(image.disk(), "l.dsk", *archive, sink);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  ASSERT_EQ(sink.kept.size(), 41u);
  EXPECT_EQ(sink.kept[0].bytes.size(), 4 * 510u - 9);
  ASSERT_EQ(report.notices().size(), 40u);
  EXPECT_TRUE(notice_text(report.notices()[0]).starts_with("l.dsk: F0: the chain loops back"))
      << notice_text(report.notices()[0]);
}

// The first write that fails ends the unpacking, and is the one thing reported.
TEST(Unpack, AFailedWriteEndsIt) {
  FixtureImage image = random_filled_image(3);
  Report refused;
  std::optional<Archive> archive = unpack_archive(image.disk(), "r.dsk", {}, refused);
  ASSERT_TRUE(archive);
  ASSERT_GT(archive->files.size(), 2u);
  for (std::size_t fails : {std::size_t{0}, std::size_t{2}, archive->files.size()}) {
    CountingSink sink(fails);
    Report report = command_unpack(image.disk(), "r.dsk", *archive, sink);
    EXPECT_EQ(report.outcome(), Outcome::kFailed);
    EXPECT_EQ(sink.kept.size(), fails);
    ASSERT_EQ(report.notices().size(), 1u);
    EXPECT_TRUE(notice_text(report.notices()[0]).starts_with("r.dsk: "));
  }
}

}  // namespace
