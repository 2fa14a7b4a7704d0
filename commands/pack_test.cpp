// pack's core over a folder described in memory: what unpack writes packs back, other files
// are stored as put stores them, and a link is never read through.
#include "commands/pack.h"

#include <gtest/gtest.h>

#include "commands/unpack.h"
#include "fs/file_changes.h"
#include "tests/support/fixture_image.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// The folder unpack writes of an image, in memory, and the files it wrote in order.
FolderInMemory unpacked(FixtureImage& image, std::vector<KeptFiles::Kept>* written = nullptr) {
  Report refused;
  std::optional<Archive> archive = unpack_archive(image.disk(), "in.dsk", {}, refused);
  EXPECT_TRUE(archive);
  KeptFiles sink;
  EXPECT_TRUE(command_unpack(image.disk(), "in.dsk", *archive, sink).ok());
  FolderInMemory folder("d");
  for (KeptFiles::Kept& kept : sink.kept) {
    if (kept.is_folder) folder.add_folder(joined(kept.parts));
    else folder.add_file(joined(kept.parts), kept.bytes);
  }
  if (written) *written = sink.kept;
  return folder;
}

TEST(Pack, WhatUnpackWritesPacksBackToTheSameFolder) {
  for (std::uint32_t seed = 20; seed < 30; ++seed) {
    FixtureImage image = random_filled_image(seed);
    std::vector<KeptFiles::Kept> first;
    FolderInMemory folder = unpacked(image, &first);
    std::vector<std::uint8_t> file;
    Report report = command_pack(folder, "out.dsk", file);
    ASSERT_TRUE(report.ok()) << seed << ": " << notice_text(report.notices().at(0));
    EXPECT_EQ(report.notices().size(), 0u);
    ASSERT_EQ(file.size(), kImageSize);
    // Each file's bytes asked for once, and the manifest's.
    std::size_t files = 0;
    for (const KeptFiles::Kept& kept : first) files += kept.is_folder ? 0 : 1;
    EXPECT_EQ(folder.reads, files) << seed;
    FixtureImage packed(file);
    std::vector<KeptFiles::Kept> second;
    unpacked(packed, &second);
    ASSERT_EQ(second.size(), first.size()) << seed;
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(second[i].parts, first[i].parts) << seed;
      EXPECT_EQ(second[i].bytes, first[i].bytes) << seed << " " << joined(first[i].parts);
    }
  }
}

TEST(Pack, AFolderWithoutAManifestPacksAsPutStoresItsFilesInNameOrder) {
  FolderInMemory folder("d");
  folder.add_file("zz", pattern_bytes(700, 1))
      .add_file("Alpha", pattern_bytes(1500, 2))
      .add_folder("sub")
      .add_file("sub/inner", Bytes{1})
      .add_other("dev", FolderSource::Kind::kOther)
      .add_file("BETA", {});
  std::vector<std::uint8_t> file;
  Report report = command_pack(folder, "p.dsk", file);
  ASSERT_TRUE(report.ok());
  std::vector<std::string> lines;
  for (const Notice& notice : report.notices()) lines.push_back(notice_text(notice));
  EXPECT_EQ(lines, (std::vector<std::string>{"d: sub: not a regular file; left out",
                                             "d: dev: not a regular file; left out",
                                             "d: Alpha: no manifest; stored as CODE at 32768",
                                             "d: BETA: no manifest; stored as CODE at 32768",
                                             "d: zz: no manifest; stored as CODE at 32768"}));
  FixtureImage put;
  for (auto [name, data] : {std::pair<const char*, Bytes>{"Alpha", pattern_bytes(1500, 2)},
                            {"BETA", {}},
                            {"zz", pattern_bytes(700, 1)}})
    ASSERT_TRUE(store_file(put.disk(), *padded_name(name), data, {}));
  EXPECT_TRUE(file == put.bytes());
}

// A link in the folder, or on the way to a file the manifest names, is refused, naming it:
// nothing is read through it and no image is made.
TEST(Pack, ALinkIsRefusedAndNoImageMade) {
  FixtureImage image = subdirectory_image();
  FolderInMemory with_link = unpacked(image);
  with_link.add_other("elsewhere", FolderSource::Kind::kLink);
  std::vector<std::uint8_t> file;
  Report report = command_pack(with_link, "p.mgt", file);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_TRUE(file.empty());
  EXPECT_EQ(notice_text(report.notices().back()),
            "d: elsewhere: a symbolic link; nothing is read through it");

  // The directory's folder itself a link: its file is not read through it.
  FolderInMemory through("d");
  FolderInMemory original = unpacked(image);
  const std::string top[] = {"manifest.json"};
  Result<std::vector<std::uint8_t>> manifest = original.file_bytes(top);
  ASSERT_TRUE(manifest);
  through.add_file("manifest.json", *manifest).add_other("subdir", FolderSource::Kind::kLink);
  report = command_pack(through, "p.mgt", file);
  EXPECT_EQ(report.outcome(), Outcome::kFailed);
  EXPECT_TRUE(file.empty());
  ASSERT_EQ(report.notices().size(), 1u);
  EXPECT_EQ(notice_text(report.notices()[0]),
            "d/manifest.json: code: 'd/subdir' is a symbolic link; nothing is read through it");
}

}  // namespace
