// Telling disks of another kind: by the shape of their tracks, and by a directory that holds
// nothing these systems write.
#include "fs/disk_kind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs/entry_fields.h"
#include "tests/support/fixture_image.h"
#include "tests/support/other_kind_fixture.h"

namespace {

// The image and form a file reads as, whole.
struct ReadFile {
  FixtureImage image;
  ImageForm form;
};

ReadFile read_file_bytes(const Bytes& file, const std::string& name) {
  ImageReader reader;
  EXPECT_TRUE(reader.open_bytes(file, name, std::nullopt).ok());
  ReadFile read;
  EXPECT_TRUE(reader.read_whole(image_bytes(read.image.disk())).ok());
  read.form = reader.form();
  return read;
}

// The judgement's words, or "" when it finds the disk one of these systems'.
std::string verdict(const DiskImage& disk, const ImageForm* form) {
  Status judged = judge_disk_kind(disk, form);
  return judged ? "" : judged.failure().message;
}

TEST(DiskKind, ATrackLayoutOfAnotherShapeIsSaidInOneLine) {
  auto id_byte = [](int, int, int id, std::size_t) { return static_cast<std::uint8_t>(id); };
  struct Case {
    const char* what;
    OtherTrackShape shape;
    SectorFill fill;
    const char* words;
  };
  const Case cases[] = {
      {"9 sectors of 512 bytes, zero data", {}, [](int, int, int, std::size_t) { return std::uint8_t{0}; },
       "not a SAMDOS or MasterDos disk: its tracks hold 9 sectors"},
      {"9 sectors, the formatter's filler", {}, nullptr,
       "not a SAMDOS or MasterDos disk: its tracks hold 9 sectors"},
      {"5 sectors of 1024 bytes", {.sectors = 5, .size_code = 3}, id_byte,
       "not a SAMDOS or MasterDos disk: its tracks hold 5 sectors of 1024 bytes"},
      {"ten 512-byte sectors numbered 0 to 9", {.sectors = 10, .first_id = 0}, id_byte,
       "not a SAMDOS or MasterDos disk: none of its tracks holds the ten 512-byte sectors "
       "numbered 1 to 10 of these systems"},
      {"nothing formatted", {.formatted = false}, nullptr,
       "not a SAMDOS or MasterDos disk: none of its tracks is formatted"},
  };
  for (const Case& c : cases) {
    ReadFile read = read_file_bytes(edsk_of_shape(c.shape, c.fill), "other.dsk");
    EXPECT_EQ(verdict(read.image.disk(), &read.form), c.words) << c.what;
    Status judged = judge_disk_kind(read.image.disk(), &read.form);
    if (!judged)
      EXPECT_EQ(judged.failure().reason_as<DiskKindFault>(), DiskKindFault::kTracksOfAnotherShape);
  }
}

TEST(DiskKind, DisksOfTheseSystemsPassDamagedOrProtected) {
  FixtureImage files;
  files.store("ONE", pattern_bytes(3000, 1));
  // Copy protection: four odd tracks among whole ones.
  std::vector<TrackNumber> odd;
  ReadFile protected_disk = read_file_bytes(edsk_with_odd_tracks(files.bytes(), odd), "p.edsk");
  EXPECT_EQ(verdict(protected_disk.image.disk(), &protected_disk.form), "");
  // Every sector of every track there, with an error flag on one of each track's: a poor
  // reading of a disk of this kind, not a disk of another.
  Bytes flagged = image_in_form(files.bytes(), "f.edsk");
  for (std::size_t block = 0; block < 160; ++block) flagged[0x100 + block * 0x1500 + 0x18 + 5] = 0x20;
  ReadFile poor = read_file_bytes(flagged, "f.edsk");
  EXPECT_EQ(poor.form.odd_tracks.size(), 160u);
  EXPECT_EQ(verdict(poor.image.disk(), &poor.form), "");
  // A plain image, new or full of the files a real disk holds.
  FixtureImage empty;
  EXPECT_EQ(verdict(empty.disk(), nullptr), "");
  EXPECT_EQ(verdict(random_filled_image(7).disk(), nullptr), "");
}

TEST(DiskKind, ADirectoryOfNothingTheseSystemsWriteIsAnotherSystems) {
  FixtureImage cpm(other_system_plain_image(false));
  EXPECT_EQ(verdict(cpm.disk(), nullptr),
            "not a SAMDOS or MasterDos disk: none of the 1598 entries in its directory is a file "
            "of theirs");
  FixtureImage pc(other_system_plain_image(true));
  Status judged = judge_disk_kind(pc.disk(), nullptr);
  ASSERT_FALSE(judged);
  EXPECT_EQ(judged.failure().reason_as<DiskKindFault>(), DiskKindFault::kNoFileOfTheirs);
  EXPECT_EQ(judged.failure().message,
            "not a SAMDOS or MasterDos disk: the one entry in its directory is no file of theirs");

  // One entry that could be a file is enough, of any kind: the disk is this system's, damaged.
  struct Case {
    const char* what;
    void (*make)(FixtureImage&);
  };
  const Case ours[] = {
      {"a CODE file among the other system's bytes",
       [](FixtureImage& image) { image.add_file(5, "REAL", pattern_bytes(600, 2), {{4, 1}, {4, 2}}); }},
      {"a directory",
       [](FixtureImage& image) { add_directory_entry(image, 3, "games", 1, 0); }},
      {"a CODE file whose first sector is lost",
       [](FixtureImage& image) { image.add_entry(7, kTypeCode, "LOST", 1, 100); }},
      {"an erased file",
       [](FixtureImage& image) {
         image.add_file(2, "GONE", pattern_bytes(100, 3), {{30, 1}});
         image.erase(2);
       }},
      {"a type of a third system, of a sound sector count",
       [](FixtureImage& image) {
         image.add_file(1, "ODD", pattern_bytes(100, 4), {{9, 9}});
         image.slot(1)[kEntryStatus] = 40;
       }},
  };
  for (const Case& c : ours) {
    FixtureImage image(other_system_plain_image(false));
    c.make(image);
    EXPECT_EQ(verdict(image.disk(), nullptr), "") << c.what;
  }
  // A third system's type that starts in the directory, or owns more sectors than a disk has,
  // is no evidence.
  FixtureImage odd(other_system_plain_image(true));
  odd.add_entry(0, 40, "ODD", 1, 100);
  EXPECT_NE(verdict(odd.disk(), nullptr), "");
  odd.add_file(0, "ODD", pattern_bytes(100, 4), {{9, 9}}, 40);
  set_entry_sector_count(odd.slot(0), 1561);
  EXPECT_NE(verdict(odd.disk(), nullptr), "");
}

}  // namespace
