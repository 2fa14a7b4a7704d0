// End-to-end tests of check: each kind of damage found (and what repair makes of it), the same
// findings in JSON, clean images found clean, a hostile image handled within bounds, the other
// computer's files and the tree of directories.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fs/allocation.h"
#include "fs/file_info.h"
#include "tests/support/fixture_image.h"
#include "tests/support/foreign_disk.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

using json = nlohmann::json;

using Sector = std::pair<TrackNumber, SectorNumber>;

// Gives the entry in slot `index` a new length, kept as whole pages in one byte and the rest in a
// little-endian 16-bit field. The entry is a view into the image, so the writes change the image
// itself. The header's copy of the length stays as it was, which is how a row makes the two
// disagree.
void set_entry_length(FixtureImage& image, int index, std::uint32_t length) {
  DirectoryEntry entry = image.slot(index);
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

// The same split of pages and remainder, written into the file header at the start of the file's
// first sector. `first` must be the first sector of the chain, since later sectors hold no header
// and the write would change file data instead.
void set_header_length(FixtureImage& image, Sector first, std::uint32_t length) {
  std::span<std::uint8_t> bytes = image.sector_data(first);
  bytes[kHeaderLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(bytes, kHeaderLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

// One row of the table: how to build an image, how to damage it, and the exact output of the two
// commands. A row must be mended wholly or not at all, because the test compares the image after
// repair with either the sound bytes or the damaged ones.
struct Damage {
  const char* what;
  std::function<FixtureImage()> sound;       // the image before the damage
  // Does nothing in the rows where the fault is part of building the image. Those rows have
  // `mended` false, so they ask that repair leaves the image as built.
  std::function<void(FixtureImage&)> damage;
  std::string check;   // what check prints, every line after "disk.dsk: "
  std::string repair;  // what repair prints, the same way
  // Also decides the exit status expected of repair (0 if true, 1 if not) and what a second check
  // must print.
  bool mended;         // repair gives back the sound image exactly
};

// Each line of `lines` with the image's path in front.
std::string on_image(const std::string& lines) {
  std::string text;
  std::size_t start = 0;
  while (start < lines.size()) {
    // Every line has to end in '\n', the last one too. If none were found, `end + 1` would wrap
    // round to 0 and the loop would start again from the first line.
    std::size_t end = lines.find('\n', start);
    text += "disk.dsk: " + lines.substr(start, end + 1 - start);
    start = end + 1;
  }
  return text;
}

// The rows share a layout that explains their numbers. In two_files ALPHA (1200 bytes, slot 0)
// lies on track 4 sectors 1 to 3 and BETA (600 bytes, slot 1) on sectors 4 and 5. An empty disk
// has 1560 free sectors, so 1555 remain; three_files adds a file of one sector in slot 2, which
// leaves 1554. A row gets the free space warning only where the entries' sector counts and the
// maps no longer give the same number.
const std::vector<Damage>& damages() {
  // Built on the first call and kept, so the reference returned stays valid for the rest of the
  // program.
  static const std::vector<Damage> cases = {
      {"a kind byte asking for 255 directory tracks",
       [] {
         FixtureImage image;
         // The expected 255 tracks are the usual 4 plus the 251 given here. The kind is set before
         // the file is stored, so that the store already works with this directory size.
         image.set_kind(251);
         image.store("ALPHA", pattern_bytes(1200, 1));
         return image;
       },
       [](FixtureImage&) {},
       "error: byte 255 of the first entry asks for 255 directory tracks, more than the 39 "
       "allowed; read as 80\n"
       "1 error, 0 warnings, 0 notes\n",
       "left alone: error: byte 255 of the first entry asks for 255 directory tracks, more than "
       "the 39 allowed; read as 80\n"
       "nothing to mend\n",
       false},
      {"a file behind the end of the directory",
       [] {
         FixtureImage image;
         // Slots 0 and 1 stay unused, so the directory ends before slot 2. The sector counts are
         // added up only to that end and leave all 1560 sectors free, while the maps also take in
         // LATE's two sectors and leave 1558.
         image.add_file(2, "LATE", pattern_bytes(600, 4), FixtureImage::data_sectors(2));
         return image;
       },
       [](FixtureImage&) {},
       "warning: the sector counts of the entries leave 1560 sectors free, the sector maps 1558\n"
       "LATE: warning: in use behind the end of the directory (slot 2), where the listing does "
       "not show it\n"
       "0 errors, 2 warnings, 0 notes\n",
       "left alone: warning: the sector counts of the entries leave 1560 sectors free, the "
       "sector maps 1558\n"
       "LATE: left alone: warning: in use behind the end of the directory (slot 2), where the "
       "listing does not show it\n"
       "nothing to mend\n",
       false},
      {"two files of the same name",
       [] {
         FixtureImage image;
         image.store("ALPHA", pattern_bytes(1200, 1));
         // Names are compared without regard to case, so this is a second ALPHA. It goes into slot
         // 1, and the warning falls on it because a search by name stops at slot 0.
         image.store("alpha", pattern_bytes(10, 2));
         return image;
       },
       [](FixtureImage&) {},
       "alpha: warning: has the same name as the file in slot 0, which is the one found by name\n"
       "0 errors, 1 warning, 0 notes\n",
       "alpha: left alone: warning: has the same name as the file in slot 0, which is the one "
       "found by name\n"
       "nothing to mend\n",
       false},
      {"an erased entry that keeps its map",
       two_files, [](FixtureImage& image) { image.slot(0)[kEntryStatus] = kStatusFree; },
       "warning: the sector counts of the entries leave 1558 sectors free, the sector maps 1555\n"
       "0 errors, 1 warning, 0 notes\n",
       "left alone: warning: the sector counts of the entries leave 1558 sectors free, the "
       "sector maps 1555\n"
       "nothing to mend\n",
       false},
      {"a first sector that is not on the disk",
       two_files, [](FixtureImage& image) { image.slot(0)[kEntryFirstTrack] = 90; },
       "ALPHA: error: the first sector, track 90 sector 1, is not on the disk\n"
       "1 error, 0 warnings, 0 notes\n",
       "ALPHA: left alone: error: the first sector, track 90 sector 1, is not on the disk\n"
       "nothing to mend\n",
       false},
      {"a link that names no sector",
       two_files, [](FixtureImage& image) { image.set_link({4, 1}, {4, 11}); },
       "ALPHA: error: the link after track 4 sector 1 names no sector (track 4 sector 11); the "
       "chain has 1 sector where the length needs 3\n"
       "1 error, 0 warnings, 0 notes\n",
       "ALPHA: left alone: error: the link after track 4 sector 1 names no sector (track 4 "
       "sector 11); the chain has 1 sector where the length needs 3\n"
       "nothing to mend\n",
       false},
      {"a chain that loops",
       two_files, [](FixtureImage& image) { image.set_link({4, 2}, {4, 1}); },
       "ALPHA: error: the chain loops back to track 4 sector 1; the chain has 2 sectors where "
       "the length needs 3\n"
       "1 error, 0 warnings, 0 notes\n",
       "ALPHA: left alone: error: the chain loops back to track 4 sector 1; the chain has 2 "
       "sectors where the length needs 3\n"
       "nothing to mend\n",
       false},
      {"a chain shorter than the length",
       two_files, [](FixtureImage& image) { image.set_link({4, 2}, {0, 0}); },
       "ALPHA: error: the chain ends after 2 sectors where the length needs 3\n"
       "1 error, 0 warnings, 0 notes\n",
       "ALPHA: left alone: error: the chain ends after 2 sectors where the length needs 3\n"
       "nothing to mend\n",
       false},
      {"a chain longer than the length in entry and header",
       two_files,
       [](FixtureImage& image) {
         // Both copies of the length are changed, so that entry and header agree and the chain
         // alone is out of step. With only the entry changed, repair could restore the length from
         // the header, as the next row shows.
         set_entry_length(image, 1, 300);
         set_header_length(image, {4, 4}, 300);
       },
       "BETA: warning: the chain goes on past the length: it has 2 sectors where the length "
       "needs 1\n"
       "0 errors, 1 warning, 0 notes\n",
       "BETA: left alone: warning: the chain goes on past the length: it has 2 sectors where "
       "the length needs 1\n"
       "nothing to mend\n",
       false},
      {"an entry whose length is damaged, its header agreeing with the chain",
       two_files, [](FixtureImage& image) { set_entry_length(image, 1, 300); },
       "BETA: warning: the chain goes on past the length: it has 2 sectors where the length "
       "needs 1\n"
       "BETA: warning: the header's length is 600, the entry's 300\n"
       "0 errors, 2 warnings, 0 notes\n",
       "BETA: mended: entry's length set from the header, whose length agrees with the chain "
       "where the entry's does not\n",
       true},
      {"a header whose type and length are damaged",
       two_files,
       [](FixtureImage& image) {
         image.sector_data({4, 1})[kHeaderType] = kTypeNumberArray;
         // 1300 bytes need 3 sectors just as 1200 do, so the chain cannot tell which length is
         // right and repair has nothing to decide by. A length needing another number of sectors
         // would make this a different case.
         set_header_length(image, {4, 1}, 1300);
       },
       "ALPHA: warning: the header's type is 17, the entry's 19; the header's length is 1300, "
       "the entry's 1200\n"
       "0 errors, 1 warning, 0 notes\n",
       "ALPHA: left alone: warning: the header's type is 17, the entry's 19; the header's length "
       "is 1300, the entry's 1200 (nothing on the disk shows which of the two types the file "
       "is; both lengths fit its chain of 3 sectors)\n"
       "nothing to mend\n",
       false},
      {"a header whose start is damaged",
       two_files,
       [](FixtureImage& image) { write_le16(image.sector_data({4, 4}), kHeaderStartOffset, 40000); },
       "BETA: warning: the header's start is 40000, the entry's 32768\n"
       "0 errors, 1 warning, 0 notes\n",
       "BETA: left alone: warning: the header's start is 40000, the entry's 32768 (both starts "
       "are addresses in memory, and nothing shows which is the file's)\n"
       "nothing to mend\n",
       false},
      {"a chain that runs into the directory",
       two_files, [](FixtureImage& image) { image.set_link({4, 2}, {2, 5}); },
       "ALPHA: error: the chain runs into the directory at track 2 sector 5\n"
       "ALPHA: warning: 1 sector in the map, from track 4 sector 3, not on the chain\n"
       "1 error, 1 warning, 0 notes\n",
       "ALPHA: left alone: error: the chain runs into the directory at track 2 sector 5\n"
       "ALPHA: left alone: warning: 1 sector in the map, from track 4 sector 3, not on the "
       "chain\n"
       "nothing to mend\n",
       false},
      {"a chain sector missing from the map",
       two_files, [](FixtureImage& image) { image.set_map_bit(0, {4, 3}, false); },
       "warning: the sector counts of the entries leave 1555 sectors free, the sector maps 1556\n"
       "ALPHA: error: 1 sector of the chain, from track 4 sector 3, not in the map, where a new "
       "file may take them\n"
       "1 error, 1 warning, 0 notes\n",
       "ALPHA: mended: map rebuilt from the chain: 3 sectors\n",
       true},
      {"a map holding sectors off the chain",
       two_files,
       [](FixtureImage& image) {
         // Both added sectors belong to no file, so no sharing is reported. The maps' free count
         // drops by these two, from 1555 to 1553, while the message names only the first of them.
         image.set_map_bit(0, {4, 9}, true);
         image.set_map_bit(0, {128, 1}, true);
       },
       "warning: the sector counts of the entries leave 1555 sectors free, the sector maps 1553\n"
       "ALPHA: warning: 2 sectors in the map, from track 4 sector 9, not on the chain\n"
       "0 errors, 2 warnings, 0 notes\n",
       "ALPHA: mended: map rebuilt from the chain: 3 sectors\n",
       true},
      {"a sector count that differs from the chain",
       three_files, [](FixtureImage& image) { set_entry_sector_count(image.slot(2), 4); },
       "warning: the sector counts of the entries leave 1551 sectors free, the sector maps 1554\n"
       "\\x01ODD: warning: the sector count is 4, the chain has 1\n"
       "0 errors, 2 warnings, 0 notes\n",
       "\\x01ODD: mended: sector count set from the chain: 1 (was 4)\n",
       true},
      {"two files whose maps claim one sector",
       two_files, [](FixtureImage& image) { image.set_map_bit(1, {4, 3}, true); },
       "BETA: warning: 1 sector in the map, from track 4 sector 3, not on the chain\n"
       "BETA: error: shares 1 sector, from track 4 sector 3, with ALPHA\n"
       "1 error, 1 warning, 0 notes\n",
       "BETA: left alone: warning: 1 sector in the map, from track 4 sector 3, not on the chain\n"
       "BETA: left alone: error: shares 1 sector, from track 4 sector 3, with ALPHA\n"
       "nothing to mend\n",
       false},
      {"two files whose chains run together",
       two_files, [](FixtureImage& image) {
         // ALPHA's second sector now leads to BETA's first, so its chain is 4/1, 4/2, 4/4, 4/5:
         // four sectors, two of them missing from its map, while 4/3 is in the map but off the
         // chain. Counts and maps are untouched and still agree on 1555, so there is no free space
         // warning. Repair may not rebuild ALPHA's map from this chain, as that would claim BETA's
         // sectors.
         image.set_link({4, 2}, {4, 4});
         image.slot(0)[kEntryLengthPages] = 0;
       },
       "ALPHA: warning: the chain goes on past the length: it has 4 sectors where the length "
       "needs 3\n"
       "ALPHA: error: 2 sectors of the chain, from track 4 sector 4, not in the map, where a new "
       "file may take them\n"
       "ALPHA: warning: 1 sector in the map, from track 4 sector 3, not on the chain\n"
       "ALPHA: warning: the sector count is 3, the chain has 4\n"
       "BETA: error: shares 2 sectors, from track 4 sector 4, with ALPHA\n"
       "2 errors, 3 warnings, 0 notes\n",
       "ALPHA: left alone: warning: the chain goes on past the length: it has 4 sectors where "
       "the length needs 3\n"
       "ALPHA: left alone: error: 2 sectors of the chain, from track 4 sector 4, not in the "
       "map, where a new file may take them\n"
       "ALPHA: left alone: warning: 1 sector in the map, from track 4 sector 3, not on the "
       "chain\n"
       "ALPHA: left alone: warning: the sector count is 3, the chain has 4\n"
       "BETA: left alone: error: shares 2 sectors, from track 4 sector 4, with ALPHA\n"
       "nothing to mend\n",
       false},
  };
  return cases;
}

// (Here rather than with repair: each damage's row says what check finds and what repair
// then does, and the one is checked against the other.)
TEST(Check, EachKindOfDamageIsFoundAndMendedOrLeftAlone) {
  for (const Damage& c : damages()) {
    // Names the row in any failure message, since all rows go through the same assertions.
    SCOPED_TRACE(c.what);
    TempDir dir;
    FixtureImage sound = c.sound();
    // The damage is done to a second image made from the same bytes, so that `sound` remains for
    // comparison after repair.
    FixtureImage damaged(sound.bytes());
    c.damage(damaged);
    damaged.save(dir.file("disk.dsk"));

    // The program runs inside the temporary directory, so its messages carry the bare name
    // "disk.dsk" that on_image puts in front.
    ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(check.out, on_image(c.check));
    EXPECT_EQ(check.err, "");
    // Any finding gives status 1, even in rows with warnings and no errors.
    EXPECT_EQ(check.exit_code, 1);

    ProgramRun repair = run_command({"repair", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(repair.out, on_image(c.repair));
    EXPECT_EQ(repair.err, "");
    // Status 1 from repair means that something it found is still there, though the program itself
    // ran without trouble.
    EXPECT_EQ(repair.exit_code, c.mended ? 0 : 1);

    // A second check reads what repair left in the file, which shows that its report matches what
    // it really did.
    ProgramRun again = run_command({"check", "disk.dsk"}, "", dir.path().string());
    if (c.mended) {
      EXPECT_EQ(again.out, "disk.dsk: no problems found\n");
      EXPECT_EQ(again.exit_code, 0);
      // Comparing all the bytes is stricter than a clean check: it also catches a repair that
      // changes something check does not look at.
      EXPECT_EQ(read_file(dir.file("disk.dsk")), sound.bytes());
    } else {
      EXPECT_EQ(again.out, check.out);
      // An image with nothing mended must come back byte for byte, not merely with the same
      // findings.
      EXPECT_EQ(read_file(dir.file("disk.dsk")), damaged.bytes());
    }
  }
}

TEST(Check, JsonGivesTheSameFindingsWithCodes) {
  TempDir dir;
  FixtureImage image = three_files();
  // Sector 4/3 is already in ALPHA's map, and a sector claimed twice is counted once, so the maps
  // still leave 1554 free. The bit gives two findings for BETA: `map_extra` and `cross_linked`.
  image.set_map_bit(1, {4, 3}, true);
  // The true count is 1. Three sectors too many bring the sum of the counts down from 1554 free to
  // 1551.
  set_entry_sector_count(image.slot(2), 4);
  image.save(dir.file("disk.dsk"));
  two_files().save(dir.file("sound.dsk"));
  ProgramRun run =
      run_command({"check", "--json", "disk.dsk", "sound.dsk", "none.dsk"}, "", dir.path().string());
  // Compared as text and not parsed, so the order of the keys and the form of one object per line
  // and image are tested too. Findings about the whole image come first, then those of each file
  // by slot, and shared sectors last, which is why BETA appears twice with ODD between. The name's
  // control byte is shown as the visible text \x01, whose backslash JSON then doubles.
  EXPECT_EQ(run.out,
            "{\"image\":\"disk.dsk\",\"findings\":["
            "{\"severity\":\"warning\",\"code\":\"free_space_differs\",\"name\":null,\"path\":null,\"slot\":null,"
            "\"message\":\"the sector counts of the entries leave 1551 sectors free, the sector "
            "maps 1554\"},"
            "{\"severity\":\"warning\",\"code\":\"map_extra\",\"name\":\"BETA\",\"path\":\"BETA\",\"slot\":1,"
            "\"message\":\"1 sector in the map, from track 4 sector 3, not on the chain\"},"
            "{\"severity\":\"warning\",\"code\":\"sector_count_differs\",\"name\":\"\\\\x01ODD\",\"path\":\"\\\\x01ODD\","
            "\"slot\":2,\"message\":\"the sector count is 4, the chain has 1\"},"
            "{\"severity\":\"error\",\"code\":\"cross_linked\",\"name\":\"BETA\",\"path\":\"BETA\",\"slot\":1,"
            "\"message\":\"shares 1 sector, from track 4 sector 3, with ALPHA\"}]}\n"
            "{\"image\":\"sound.dsk\",\"findings\":[]}\n"
            "{\"image\":\"none.dsk\",\"error\":\"cannot open: No such file or directory\"}\n");
  // The image that cannot be opened is reported on standard error as well as in its own JSON
  // object, and the images before it still get their results.
  EXPECT_EQ(run.err, "dskutil: none.dsk: cannot open: No such file or directory\n");
  EXPECT_EQ(run.exit_code, 1);
}

// Images made only by the store, with files erased as rm erases them and their space used
// again, on short and long directories.
std::vector<FixtureImage> stored_images(int count) {
  std::vector<FixtureImage> images;
  // A fixed seed, so that a failure comes back on the next run of the same build.
  std::mt19937 random(15);
  for (int i = 0; i < count; ++i) {
    // The reference holds for this pass only: the next emplace_back may move the images.
    FixtureImage& image = images.emplace_back();
    // The kind has to be set while the image is empty, because it decides how many tracks the
    // directory takes and so where file data may begin. Where both conditions hold, as for i = 7,
    // the second one wins.
    if (i % 3 == 1) image.set_kind(static_cast<std::uint8_t>(random() % 10));
    if (i % 5 == 2) image.set_kind(kSamdosKind);
    for (int step = 0; step < 40; ++step) {
      std::vector<FileInfo> files = list_files(image.disk(), false);
      // The test for an empty list comes first, as the modulo by the number of files below would
      // otherwise divide by zero.
      if (!files.empty() && random() % 4 == 0) {
        image.erase(files[random() % files.size()].index);
        continue;
      }
      // About a third of the files are under 600 bytes, possibly empty, and the rest run up to
      // 39999, so that erased files leave gaps of very different sizes.
      Bytes data = pattern_bytes(random() % 3 == 0 ? random() % 600 : random() % 40000,
                                 static_cast<std::uint32_t>(random()));
      // Image and step together make each name unique within its image, so no warning about equal
      // names can arise. The longest, such as F11_39, has six characters.
      std::string name = "F" + std::to_string(i) + "_" + std::to_string(step);
      std::optional<SectorList> room =
          allocate_sectors(used_sector_map(image.disk()), file_sector_count(data.size()));
      // A step that finds too few free sectors or no free slot is passed over, so a full disk is
      // not a failure of the test.
      if (room && first_free_slot(image.disk())) image.store(name, data);
    }
  }
  return images;
}

TEST(Check, ImagesMadeByTheStoreCheckCleanAndRepairLeavesThemAsTheyAre) {
  TempDir dir;
  std::vector<FixtureImage> images = stored_images(12);
  // The command takes the first place, so image i is args[i + 1] in the loops below.
  std::vector<std::string> args = {"check"};
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string name = "image" + std::to_string(i) + ".dsk";
    images[i].save(dir.file(name));
    args.push_back(name);
  }
  ProgramRun check = run_command(args, "", dir.path().string());
  std::string clean;
  for (std::size_t i = 1; i < args.size(); ++i) clean += args[i] + ": no problems found\n";
  EXPECT_EQ(check.out, clean);
  EXPECT_EQ(check.exit_code, 0);
  // Every fourth image, that is 0, 4 and 8 of the twelve.
  for (std::size_t i = 0; i < images.size(); i += 4) {
    ProgramRun repair = run_command({"repair", args[i + 1]}, "", dir.path().string());
    EXPECT_EQ(repair.out, args[i + 1] + ": nothing to mend\n");
    // "nothing to mend" comes with status 0 here because there are no findings at all; the same
    // words after findings left alone come with status 1.
    EXPECT_EQ(repair.exit_code, 0);
    EXPECT_EQ(read_file(dir.file(args[i + 1])), images[i].bytes());
  }
}

// Every slot of an 80-track directory in use, every map full, and chains that loop, run off
// the disk or into the directory: check and repair end, and report.
TEST(Check, BoundedOnAHostileImage) {
  TempDir dir;
  FixtureImage image;
  image.set_kind(200);
  std::mt19937 random(7);
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    DirectoryEntry entry = image.slot(index);
    for (std::uint8_t& byte : entry) byte = static_cast<std::uint8_t>(random());
    // From 1 to 63, so the status is never zero.
    entry[kEntryStatus] = static_cast<std::uint8_t>(1 + random() % 63);
    // With every map full, any two files claim the same sectors, which is what makes the search
    // below for "error: shares" certain to apply.
    std::ranges::fill(entry_map(entry), 0xFF);
    // About a third of the files are sent to track 4, so that many chains start on the disk and
    // are really followed; the others may start on any track number, on the disk or not.
    entry[kEntryFirstTrack] = static_cast<std::uint8_t>(random() % 3 == 0 ? 4 : random());
  }
  // Gives every sector of both sides a random link. Half lead to track 4, which makes chains meet
  // and loop; sector numbers run from 0 to 11, so 0 and 11 fall outside the valid 1 to 10.
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    for (TrackNumber track : {cylinder, kSide1TrackBase + cylinder})
      for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
        image.set_link({track, sector}, {static_cast<TrackNumber>(random() % 2 ? 4 : random() % 256),
                                           static_cast<SectorNumber>(random() % 12)});
  image.save(dir.file("disk.dsk"));
  ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find("error: shares"), std::string::npos);
  // The names are random bytes, so this shows that check escapes them: nothing but printable ASCII
  // and line ends may reach the terminal.
  for (char c : check.out) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
  ProgramRun repair = run_command({"repair", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(repair.exit_code, 1);
  EXPECT_EQ(repair.err, "");
}

// The command lines of check and of the two commands that act on what it finds, repair and
// undelete.
TEST(Check, WrongCommandLines) {
  TempDir dir;
  // The first element spells out its type because the type of the whole list is deduced from it;
  // the bare braces after it could not supply one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"}, {"check", "--bogus", "x.dsk"}, {"repair"},
        {"repair", "a.dsk", "b.dsk"}, {"undelete", "a.dsk"},
        {"undelete", "a.dsk", "ELEVENBYTES"}}) {
    // The directory is empty, so none of the images named exists. Status 2 must therefore come
    // from the command line itself, before an image is opened. ELEVENBYTES has eleven characters,
    // one more than a file name can hold.
    ProgramRun run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("dskutil: " + args[0] + ": ")) << run.err;
  }
  // Here the command line is right and the image is wrong, so the status is 1 and not 2. The size
  // expected is 80 cylinders of 2 sides with 10 sectors of 512 bytes: 819200.
  write_file(dir.file("short.dsk"), Bytes(1000));
  for (const char* command : {"check", "repair"}) {
    ProgramRun run = run_command({command, "short.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "dskutil: short.dsk: not a disk image: 1000 bytes, where an image has 819200\n");
  }
}

TEST(Check, FindsNothingOnAValidDiskOfEveryForeignType) {
  ForeignDisk disk;
  ProgramRun run = disk.run({"check", "--json", disk.path});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  json report = json::parse(run.out);
  EXPECT_EQ(report.at("findings"), json::array()) << run.out;
}

TEST(Check, NamesADamagedChainInOneForeignFile) {
  ForeignDisk disk;
  DirectoryEntry code = disk.image.slot(3);
  std::span<std::uint8_t> first =
      sector_bytes(disk.image.disk(), code[kEntryFirstTrack], code[kEntryFirstSector]);
  // Track 90 is not on the disk, so the chain breaks after its first sector. The sector is found
  // through the entry, so the test does not depend on where the file was placed.
  first[kLinkTrack] = 90;
  // The program reads the file on the host, so the change has to be saved before it runs.
  disk.save();
  ProgramRun run = disk.run({"check", "--json", disk.path});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  json findings = json::parse(run.out).at("findings");
  // Without this an empty list would pass, as the loop below would have nothing to test.
  ASSERT_FALSE(findings.empty()) << run.out;
  for (const json& finding : findings) EXPECT_EQ(finding.at("name"), "code") << finding;
}

TEST(Check, NamesWhatIsWrongWithTheTree) {
  TempDir dir;
  FixtureImage image;
  // The two numbers are the directory's own and its parent's. d is 1 inside 2 and e is 2 inside 1,
  // so following parents never reaches the root; twin takes number 2 again; and the orphan's
  // parent, 77, does not exist.
  add_directory_entry(image, 0, "d", 1, 2);
  add_directory_entry(image, 1, "e", 2, 1);
  add_directory_entry(image, 2, "twin", 2, 0);
  image.add_file(3, "orphan", pattern_bytes(10, 1), FixtureImage::data_sectors(1));
  image.slot(3)[kEntryParentDirectory] = 77;
  image.save(dir.file("bad.mgt"));
  Bytes before = read_file(dir.file("bad.mgt"));
  ProgramRun run = run_in(dir, {"check", "--json", "bad.mgt"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  std::vector<std::string> codes;
  json report = json::parse(run.out);
  for (const json& finding : report["findings"]) codes.push_back(finding["code"]);
  // One code for each of the four slots, in slot order: both members of the loop are reported, and
  // the repeated number is charged to the later entry.
  EXPECT_EQ(codes, (std::vector<std::string>{"directory_loop", "directory_loop",
                                             "directory_number_twice", "directory_missing"}));
  run = run_in(dir, {"ls", "--json", "bad.mgt"});
  json listing = json::parse(run.out);
  // With the tree broken, ls must still finish and gives no directory for the files it lists,
  // rather than a guessed one.
  for (const json& file : listing["files"]) EXPECT_EQ(file["directory"], nullptr) << file;
  EXPECT_EQ(run_in(dir, {"repair", "bad.mgt"}).exit_code, 1);
  EXPECT_TRUE(read_file(dir.file("bad.mgt")) == before);
}

// Two files of one name in two directories are told apart in what check says of them.
TEST(Check, NamesAFileByItsPath) {
  TempDir dir;
  FixtureImage image = subdirectory_image(true);
  // Slot 1 is the file inside the subdirectory; its count is made wrong so that check has
  // something to say about it.
  set_entry_sector_count(image.slot(1), 4);
  image.save(dir.file("dir.mgt"));
  ProgramRun run = run_in(dir, {"check", "dir.mgt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("dir.mgt: subdir/code: warning: the sector count is 4"), std::string::npos)
      << run.out;
  run = run_in(dir, {"check", "--json", "dir.mgt"});
  // `finding` stays null if no finding has that name, and the comparisons below then fail in the
  // ordinary way.
  json finding, report = json::parse(run.out);
  for (const json& found : report["findings"])
    if (found["name"] == "code") finding = found;
  EXPECT_EQ(finding["name"], "code");
  EXPECT_EQ(finding["path"], "subdir/code") << run.out;
}

}  // namespace
