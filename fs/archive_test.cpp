// The archive of a disk: each file's path from its folders' names, damaged files kept as far
// as they read, and the lengths a kept file's type can hold.
#include "fs/archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fs/foreign_files.h"
#include "tests/support/fixture_image.h"

namespace {

// Names a folder's files by their disk names, the folder's number of files before each, so
// that a path shows which call of the naming made each part.
struct CountingNaming {
  std::vector<std::vector<std::string>>* calls;
  std::vector<std::string> operator()(const std::vector<DosName>& names) const {
    std::vector<std::string> given;
    for (const DosName& name : names) {
      std::span<const std::uint8_t> trimmed = trimmed_name(name);
      given.push_back(std::to_string(names.size()) + ":" +
                      std::string(trimmed.begin(), trimmed.end()));
    }
    calls->push_back(given);
    return given;
  }
};

TEST(Archive, EachFilesPathIsItsFoldersNamesAndItsOwnFromOneNamingOfEachFolder) {
  FixtureImage image;
  add_directory_entry(image, 0, "outer", 1, 0);
  image.add_file(1, "top", pattern_bytes(30, 1), FixtureImage::data_sectors(1));
  add_directory_entry(image, 2, "inner", 2, 1);
  image.add_file(3, "deep", pattern_bytes(40, 2), FixtureImage::data_sectors(1, 1));
  image.slot(3)[kEntryParentDirectory] = 2;
  image.add_file(4, "beside", pattern_bytes(50, 3), FixtureImage::data_sectors(1, 2));
  image.slot(4)[kEntryParentDirectory] = 1;
  std::vector<std::vector<std::string>> calls;
  Result<Archive> archive = archive_of_image(image.disk(), CountingNaming{&calls});
  ASSERT_TRUE(archive) << archive.failure().message;
  std::vector<std::string> paths;
  for (const ArchivedFile& file : archive->files) paths.push_back(file.host_name);
  EXPECT_EQ(paths, (std::vector<std::string>{"2:outer", "2:top", "2:outer/2:inner",
                                             "2:outer/2:inner/1:deep", "2:outer/2:beside"}));
  EXPECT_EQ(calls.size(), 3u) << "one naming for each folder";
  EXPECT_TRUE(archive->damaged.empty());
  for (const ArchivedFile& file : archive->files) EXPECT_EQ(file.file.data.capacity(), 0u);
  EXPECT_EQ(archived_data(image.disk(), archive->files[3]), pattern_bytes(40, 2));
  EXPECT_TRUE(archived_data(image.disk(), archive->files[2]).empty())
      << "a directory keeps its entry alone";
}

TEST(Archive, ADamagedFileKeepsWhatReadsOrIsLeftOutWhereItsTypeCannotHoldThat) {
  FixtureImage image;
  const Bytes data = pattern_bytes(1500, 4);
  image.add_file(0, "broken", data, FixtureImage::data_sectors(3));
  image.set_link({4, 1}, {4, 11});  // a link to no sector after the first sector
  // A 48K snapshot whose first sector is in the directory: nothing of it reads, and its type
  // reads a length of 0 as 49152.
  add_foreign_file(image, 1, kForeignSnapshot48, "snap", pattern_bytes(49152, 5),
                   FixtureImage::data_sectors(97, 3), {});
  image.slot(1)[kEntryFirstTrack] = 1;
  std::vector<std::vector<std::string>> calls;
  Result<Archive> archive = archive_of_image(image.disk(), CountingNaming{&calls});
  ASSERT_TRUE(archive) << archive.failure().message;
  ASSERT_EQ(archive->files.size(), 1u);
  ASSERT_EQ(archive->damaged.size(), 2u);
  const DamagedFile& broken = archive->damaged[0];
  EXPECT_EQ(broken.fault.kind, ChainFault::Kind::kBadLink);
  EXPECT_EQ(broken.length, 1500u);
  EXPECT_EQ(broken.kept, 501u);
  EXPECT_TRUE(broken.left_out.empty());
  const KeptFile& kept = archive->files[0].file;
  // Its capacity too: emptied but still held, every file's bytes would stay for the archive's
  // life (a disk of looping chains then held hundreds of megabytes).
  EXPECT_EQ(kept.data.capacity(), 0u) << "an archive holds no file's data";
  EXPECT_EQ(archived_data(image.disk(), archive->files[0]), Bytes(data.begin(), data.begin() + 501));
  EXPECT_EQ(entry_length(EntryView(kept.entry)), 501u) << "the length follows the bytes kept";
  EXPECT_EQ(header_length(kept.header), 501u) << "and the header's, which agreed";
  const DamagedFile& snap = archive->damaged[1];
  EXPECT_EQ(snap.kept, 0u);
  EXPECT_EQ(snap.left_out,
            "a file of type 5 cannot have 0 bytes: a length of 0 in its entry stands for another");
}

TEST(Archive, ABdosDiskIsRefusedWithItsReason) {
  FixtureImage image;
  std::memcpy(image.slot(0).data() + kEntryBdosMark, kBdosMark, sizeof kBdosMark);
  Result<Archive> archive =
      archive_of_image(image.disk(), [](const std::vector<DosName>& names) {
        return std::vector<std::string>(names.size(), "x");
      });
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.failure().reason_as<ArchiveFault>(), ArchiveFault::kBdosDisk);
}

TEST(SetKeptData, TheLengthGoesWhereTheTypeKeepsItOrIsRefusedWithTheFileAsItWas) {
  struct Case {
    std::uint8_t type;
    std::uint32_t length;
    std::optional<ArchiveFault> refused;
  };
  const Case cases[] = {
      {kTypeCode, 0, std::nullopt},
      {kTypeCode, 70000, std::nullopt},
      {kForeignCode, 0, std::nullopt},
      {kForeignCode, 70000, std::nullopt},
      {kForeignSnapshot48, 0, ArchiveFault::kZeroLength},
      {kForeignSnapshot48, 10, std::nullopt},
      {kForeignSpecial, 1024, std::nullopt},
      {kForeignSpecial, 1000, ArchiveFault::kNotWholeSectors},
      {kTypeDirectory, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.length));
    KeptFile file;
    DirectoryEntry entry(file.entry);
    set_entry_status(entry, c.type);
    set_entry_length(entry, 300);
    set_header_length(file.header, 300);
    KeptFile before = file;
    Status set = set_kept_data(file, Bytes(c.length, 7));
    if (c.refused) {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.failure().reason_as<ArchiveFault>(), *c.refused);
      EXPECT_EQ(file.entry, before.entry);
      EXPECT_EQ(file.header, before.header);
      continue;
    }
    ASSERT_TRUE(set) << set.failure().message;
    if (c.type == kTypeDirectory) {
      EXPECT_TRUE(file.data.empty());
      continue;
    }
    EXPECT_EQ(file.data.size(), c.length);
    // A whole-sector file's length is its map's; the others' their entry's own field.
    if (stored_layout(c.type, c.length).chained)
      EXPECT_EQ(data_layout(EntryView(file.entry)).length, c.length);
    if (!is_foreign_type(c.type)) EXPECT_EQ(header_length(file.header), c.length);
  }
}

}  // namespace
