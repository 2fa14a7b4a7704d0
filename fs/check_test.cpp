// The check: cross-links, foreign files, and images changed only by the store, erasure,
// renaming and flags checking clean.
#include "fs/check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <set>

#include "fs/allocation.h"
#include "tests/support/fixture_image.h"

namespace {

std::set<std::string> codes(const std::vector<Finding>& findings) {
  std::set<std::string> result;
  for (const Finding& finding : findings) result.insert(finding_code_name(finding.code));
  return result;
}

TEST(FindingCodes, EachHasANameOfItsOwnThatScriptsCanMatch) {
  std::set<std::string> names;
  for (int code = 0; code < kFindingCodes; ++code) {
    std::string name = finding_code_name(static_cast<FindingCode>(code));
    EXPECT_NE(name, "unknown") << code;
    EXPECT_TRUE(std::ranges::all_of(name, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
        << name;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
  }
  EXPECT_STREQ(finding_code_name(FindingCode::kCrossLinked), "cross_linked");
  EXPECT_STREQ(finding_code_name(FindingCode::kDirectoryClaimsSectors), "directory_claims_sectors");
}

TEST(CheckImage, ForeignFilesAreNotComparedWithANativeHeaderNorChainedWhenTheyHaveNoChain) {
  FixtureImage image;
  // A type 5 file: no header, its data from the first byte; the length of the first sector.
  image.add_file(0, "SNAP", pattern_bytes(501, 1), FixtureImage::data_sectors(1), 5);
  image.sector_data({4, 1})[0] = 0x55;  // data, not a header
  write_le16(image.slot(0), kForeignLength, 501);  // its length is in bytes 210 to 213
  // A type 8 file: whole sectors in map order, its first sector and links mean nothing.
  image.add_entry(1, 8, "SPECIAL", 2, 0);
  image.set_map_bit(1, {4, 2}, true).set_map_bit(1, {4, 3}, true);
  image.slot(1)[kEntryFirstTrack] = 250;
  EXPECT_EQ(codes(check_image(image.disk())), std::set<std::string>{});

  // Its map still counts for sectors claimed twice.
  image.set_map_bit(1, {4, 1}, true);
  EXPECT_EQ(codes(check_image(image.disk())), std::set<std::string>{"cross_linked"});
}

// Each later file that shares sectors is reported once for each earlier file it shares them
// with: with the first file that claimed each sector, the count and the first shared sector;
// also when the first sharing comes only after several files that share nothing.
TEST(CheckImage, CrossLinksNameTheFirstOwnerOfEachSharedSector) {
  FixtureImage image;
  auto claim = [&](int slot, const char* name,
                   std::vector<std::pair<TrackNumber, SectorNumber>> sectors) {
    image.add_entry(slot, kStoredFileStatus, name, static_cast<int>(sectors.size()), 0);
    for (auto sector : sectors) image.set_map_bit(slot, sector, true);
  };
  claim(0, "A", {{4, 1}, {4, 2}, {4, 3}});
  claim(1, "B", {{5, 1}});
  claim(2, "C", {{6, 1}});
  claim(3, "D", {{4, 3}, {4, 2}, {5, 1}});  // the first sharing: with A twice, with B once
  claim(4, "E", {{4, 3}, {6, 1}, {200, 9}});  // {4, 3}: with A, its first owner, not D
  auto text = [](const DosName& name) {
    std::string padded(dos_name_text(name));
    return padded.substr(0, padded.find_last_not_of(' ') + 1);
  };
  std::vector<std::string> shown;
  for (const Finding& finding : check_image(image.disk())) {
    if (finding.code != FindingCode::kCrossLinked) continue;
    std::string line = text(*finding.name) + ": ";
    for (const MessagePart& part : finding.message)
      line += std::holds_alternative<std::string>(part) ? std::get<std::string>(part)
                                                         : text(std::get<DosName>(part));
    shown.push_back(line);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "D: shares 2 sectors, from track 4 sector 2, with A",
                       "E: shares 1 sector, from track 4 sector 3, with A",
                       "D: shares 1 sector, from track 5 sector 1, with B",
                       "E: shares 1 sector, from track 6 sector 1, with C",
                   }));
}

TEST(CheckImage, SectorsMarkedInNoMapAndOnNoChainAreNotFindings) {
  FixtureImage image;
  image.store("A", pattern_bytes(2000, 1));
  image.sector_data({10, 5})[kLinkTrack] = 4;  // a stray sector that links into A
  EXPECT_TRUE(check_image(image.disk()).empty());
}

// A random sequence of storing, erasing (status 0 and the map cleared), renaming to a name
// not in use and setting the flags leaves an image that checks clean.
TEST(CheckImage, RandomStoresErasuresRenamesAndFlagsCheckClean) {
  std::mt19937 random(1215);
  for (int round = 0; round < 60; ++round) {
    FixtureImage image;
    if (round % 4 == 1) image.set_kind(static_cast<std::uint8_t>(random() % 36));
    if (round % 4 == 2) image.set_kind(kSamdosKind);
    int next_name = 0;
    for (int step = 0; step < 50; ++step) {
      std::vector<FileInfo> files = list_files(image.disk(), false);
      unsigned action = random() % 6;
      if (files.empty()) action = 0;
      if (action <= 1) {
        Bytes data = pattern_bytes(random() % 2 ? random() % 1200 : random() % 30000,
                                   static_cast<std::uint32_t>(random()));
        if (first_free_slot(image.disk()) &&
            allocate_sectors(used_sector_map(image.disk()), file_sector_count(data.size())))
          image.store("N" + std::to_string(next_name++), data);
        continue;
      }
      const FileInfo& file = files[random() % files.size()];
      DirectoryEntry entry = image.slot(file.index);
      if (action == 2) {
        image.erase(file.index);
      } else if (action == 3) {
        std::string name = "R" + std::to_string(next_name++);
        name.resize(kEntryNameSize, ' ');
        std::ranges::copy(name, entry_name(entry).begin());
      } else {
        entry[kEntryStatus] ^= action == 4 ? kStatusHidden : kStatusProtected;
      }
    }
    std::vector<Finding> findings = check_image(image.disk());
    EXPECT_TRUE(findings.empty()) << "round " << round << ": " << finding_code_name(findings.front().code);
  }
}

}  // namespace

namespace {

std::string listed(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings)
    text += std::string(finding_code_name(finding.code)) + " " + std::to_string(finding.index.value_or(-1)) + " " +
            std::get<std::string>(finding.message.front()) + "\n";
  return text;
}

// The other computer's files of every type, laid out as its system lays them out, check
// clean: their lengths come from their own fields, headers of another system are not compared,
// and whole-sector files have no chain. Damage to one is still found.
TEST(CheckImage, ForeignFilesOfEveryTypeCheckClean) {
  FixtureImage foreign;
  std::vector<ForeignFixtureFile> files = add_foreign_files(foreign);
  ASSERT_EQ(files.size(), 13u);
  EXPECT_EQ(listed(check_image(foreign.disk())), "");
  DirectoryEntry snapshot = foreign.slot(4);  // type 5, its data from the first byte
  set_entry_sector_count(snapshot, entry_sector_count(snapshot) + 1);
  EXPECT_EQ(codes(check_image(foreign.disk())),
            (std::set<std::string>{"sector_count_differs", "free_space_differs"}));
}

}  // namespace
