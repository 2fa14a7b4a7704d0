// End-to-end tests of the one-shot commands: check, repair and undelete.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fs/allocation.h"
#include "fs/file_info.h"
#include "tests/fixture_image.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace {

using Sector = std::pair<TrackNumber, SectorNumber>;

// ALPHA, 1200 bytes on track 4 sectors 1 to 3 in slot 0; BETA, 600 bytes on sectors 4 and 5
// in slot 1; both stored as the menu's S stores them.
FixtureImage two_files() {
  // Neither store call gives a slot or a sector; the expected texts below rely on the first free
  // ones being taken in order, so swapping the two calls would change them all.
  FixtureImage image;
  image.store("ALPHA", pattern_bytes(1200, 1));
  image.store("BETA", pattern_bytes(600, 2));
  return image;
}

// The same with a third file of one sector whose name holds a control byte.
FixtureImage three_files() {
  FixtureImage image = two_files();
  // The name holds a byte that cannot be printed, so the reports have to show it escaped, as
  // \x01ODD.
  image.store("\x01ODD", pattern_bytes(100, 3));
  return image;
}

// Changes the length in the directory entry alone and leaves the copy in the file's header as it
// was, so the two can be made to disagree. The length is stored as whole pages plus a remainder.
// The entry is a view into the image, so these writes land in the image itself.
void set_entry_length(FixtureImage& image, int index, std::uint32_t length) {
  DirectoryEntry entry = image.slot(index);
  entry[kEntryLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(entry, kEntryLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

// The counterpart for the header at the start of a file's data. `first` has to be the first sector
// of the file's chain, such as track 4 sector 4 for BETA, since no other sector of the file holds
// a header.
void set_header_length(FixtureImage& image, Sector first, std::uint32_t length) {
  std::span<std::uint8_t> bytes = image.sector_data(first);
  bytes[kHeaderLengthPages] = static_cast<std::uint8_t>(length / kPageSize);
  write_le16(bytes, kHeaderLengthRemainder, static_cast<std::uint16_t>(length % kPageSize));
}

// One row of the table that drives the first test. Check and repair both run on the damaged image,
// and their whole output is compared with the two texts, so a reworded message has to be changed
// here too.
struct Damage {
  const char* what;
  std::function<FixtureImage()> sound;       // the image before the damage
  // Applied to a copy of the sound image. It does nothing in the rows whose finding is already
  // part of the image that `sound` builds.
  std::function<void(FixtureImage&)> damage;
  std::string check;   // what check prints, every line after "disk.dsk: "
  std::string repair;  // what repair prints, the same way
  // Also sets the exit code wanted from repair, 0 when true and 1 when false. When false, repair
  // has to leave the image file byte for byte as it was.
  bool mended;         // repair gives back the sound image exactly
};

// Each line of `lines` with the image's path in front.
std::string on_image(const std::string& lines) {
  std::string text;
  std::size_t start = 0;
  while (start < lines.size()) {
    // Every line, the last one too, has to end in a newline. Without it find gives npos, end + 1
    // wraps round to 0 and the loop starts again from the beginning.
    std::size_t end = lines.find('\n', start);
    // The newline is taken along: for "ab\ncd\n" the first round has start 0 and end 2 and copies
    // 3 characters, and the next starts at 3.
    text += "disk.dsk: " + lines.substr(start, end + 1 - start);
    start = end + 1;
  }
  return text;
}

// The free sector counts in the texts start from the 1560 of a blank image. ALPHA takes 3 and BETA
// 2, which leaves 1555, and the one sector of the third file leaves 1554. A row that reports a
// difference moves only one side: freeing ALPHA's entry but not its map gives 1558 by the entries
// and still 1555 by the maps.
const std::vector<Damage>& damages() {
  static const std::vector<Damage> cases = {
      {"a kind byte asking for 255 directory tracks",
       [] {
         FixtureImage image;
         // The kind byte counts the directory tracks beyond the first 4, so 251 asks for 251 + 4 =
         // 255. It is set before the file is stored, because the length of the directory decides
         // where file data may begin.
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
         // Slots 0 and 1 were never used, so the directory ends before slot 2. The entries are
         // counted only up to that end and leave all 1560 sectors free, while the maps also count
         // the 2 sectors of LATE and leave 1558.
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
         // Names are compared without regard to case, so this is a second ALPHA. The finding falls
         // on the later slot, because a search by name stops at the earlier one.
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
         // Entry and header are given the same wrong length, so nothing on the disk speaks for the
         // chain of 2 sectors and repair leaves the file alone. In the next row only the entry is
         // changed; the header still says 600, which fits the chain, and repair can take the
         // length from there.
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
         // Only the header is changed. The entry still has type 19 and length 1200, and that
         // length fits the chain of 3 sectors, so repair takes the entry as right and rewrites
         // both header fields from it.
         image.sector_data({4, 1})[kHeaderType] = kTypeNumberArray;
         set_header_length(image, {4, 1}, 1300);
       },
       "ALPHA: warning: the header's type is 17, the entry's 19; the header's length is 1300, "
       "the entry's 1200\n"
       "0 errors, 1 warning, 0 notes\n",
       "ALPHA: mended: header's type, length rewritten from the entry, whose length agrees with "
       "the chain\n",
       true},
      {"a header whose start is damaged",
       two_files,
       [](FixtureImage& image) { write_le16(image.sector_data({4, 4}), kHeaderStartOffset, 40000); },
       "BETA: warning: the header's start is 40000, the entry's 32768\n"
       "0 errors, 1 warning, 0 notes\n",
       "BETA: mended: header's start rewritten from the entry, whose length agrees with the "
       "chain\n",
       true},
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
         // Two sectors that no file uses are marked as ALPHA's, so the maps leave 1555 - 2 = 1553
         // free. The chain is whole and fits the length, which is what lets repair rebuild the map
         // from it.
         image.set_map_bit(0, {4, 9}, true);
         // A second stray sector on another track: the message gives the number of sectors but
         // names only the first of them.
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
         // ALPHA's chain now goes 4/1, 4/2 and then into BETA at 4/4 and 4/5. That makes 4 sectors
         // instead of 3, leaves 4/3 in the map but off the chain, and puts two sectors on the
         // chain that only BETA's map holds, hence the five findings from one changed link.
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

// Runs check, repair and check again on each row. The second check shows whether repair really did
// what it printed: a mended image has to come out clean, and one left alone has to give the same
// findings as before.
TEST(Check, EachKindOfDamageIsFoundAndMendedOrLeftAlone) {
  for (const Damage& c : damages()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FixtureImage sound = c.sound();
    // A separate image made from the same bytes, so that the damage cannot reach the sound one,
    // which is needed unchanged for the comparison at the end.
    FixtureImage damaged(sound.bytes());
    c.damage(damaged);
    damaged.save(dir.file("disk.dsk"));

    ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(check.out, on_image(c.check));
    EXPECT_EQ(check.err, "");
    // Check exits with 1 for any finding, also in the rows that have warnings and no errors.
    EXPECT_EQ(check.exit_code, 1);

    ProgramRun repair = run_command({"repair", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(repair.out, on_image(c.repair));
    EXPECT_EQ(repair.err, "");
    EXPECT_EQ(repair.exit_code, c.mended ? 0 : 1);

    ProgramRun again = run_command({"check", "disk.dsk"}, "", dir.path().string());
    if (c.mended) {
      EXPECT_EQ(again.out, "disk.dsk: no problems found\n");
      EXPECT_EQ(again.exit_code, 0);
      // Comparing the whole image catches a repair that silences check but also alters something
      // else, or that puts back a value other than the original.
      EXPECT_EQ(read_file(dir.file("disk.dsk")), sound.bytes());
    } else {
      EXPECT_EQ(again.out, check.out);
      EXPECT_EQ(read_file(dir.file("disk.dsk")), damaged.bytes());
    }
  }
}

// One call with three images covers the three shapes of a JSON line: an image with findings, one
// with an empty list, and one that cannot be opened and has an error in place of the list.
TEST(Check, JsonGivesTheSameFindingsWithCodes) {
  TempDir dir;
  FixtureImage image = three_files();
  // BETA now claims a sector that is already ALPHA's. The maps still leave 1554 free, since a
  // sector claimed twice is counted once.
  image.set_map_bit(1, {4, 3}, true);
  // The entry claims 4 sectors where the chain has 1, so the entries leave 1554 - 3 = 1551 free.
  set_entry_sector_count(image.slot(2), 4);
  image.save(dir.file("disk.dsk"));
  two_files().save(dir.file("sound.dsk"));
  ProgramRun run =
      run_command({"check", "--json", "disk.dsk", "sound.dsk", "none.dsk"}, "", dir.path().string());
  // The order of the findings is part of what is tested: first the one for the whole image, then
  // those of the single entries by slot, and the shared sectors last, although BETA comes before
  // slot 2. JSON doubles the backslash of the escaped name, and the C++ literal doubles each of
  // those again.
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
  // The image that cannot be opened is reported on standard error as well as in its JSON line.
  EXPECT_EQ(run.err, "dskutil: none.dsk: cannot open: No such file or directory\n");
  EXPECT_EQ(run.exit_code, 1);
}

// Images made only by the store, with files erased as rm erases them and their space used
// again, on short and long directories.
std::vector<FixtureImage> stored_images(int count) {
  std::vector<FixtureImage> images;
  // The fixed seed gives the same sequence of numbers on every run, so a failure can be repeated.
  // An added or removed call of random() changes every image after it.
  std::mt19937 random(15);
  for (int i = 0; i < count; ++i) {
    // The reference holds only until the vector grows again, so it must not be kept past this
    // round of the loop.
    FixtureImage& image = images.emplace_back();
    // Kinds 0 to 9 give directories of 4 to 13 tracks. The kind has to be settled before the first
    // file is stored.
    if (i % 3 == 1) image.set_kind(static_cast<std::uint8_t>(random() % 10));
    // Comes second, so it wins where both conditions hold, as for image 7 (7 % 3 is 1 and 7 % 5 is
    // 2).
    if (i % 5 == 2) image.set_kind(kSamdosKind);
    for (int step = 0; step < 40; ++step) {
      // Listed afresh at each step, because the step before may have stored or erased a file.
      std::vector<FileInfo> files = list_files(image.disk(), false);
      // While there are files, about one step in four erases one of them, which opens gaps for
      // later files to fill. On an empty disk the step always goes on to store.
      if (!files.empty() && random() % 4 == 0) {
        image.erase(files[random() % files.size()].index);
        continue;
      }
      // About a third of the files are shorter than 600 bytes, possibly empty, and the others can
      // have up to 39999, so both single sectors and long chains occur.
      Bytes data = pattern_bytes(random() % 3 == 0 ? random() % 600 : random() % 40000,
                                 static_cast<std::uint32_t>(random()));
      // Image and step make the name unique, as in F7_12, so that check has no reason to warn of
      // two files with one name.
      std::string name = "F" + std::to_string(i) + "_" + std::to_string(step);
      // Room is looked for beforehand, both in sectors and in directory slots. When either is
      // short, the step is passed over and the image stays as it is.
      std::optional<SectorList> room =
          allocate_sectors(used_sector_map(image.disk()), file_sector_count(data.size()));
      if (room && first_free_slot(image.disk())) image.store(name, data);
    }
  }
  return images;
}

// Guards against false alarms: what the store and erase leave behind must give no finding, however
// fragmented the disk has become.
TEST(Check, ImagesMadeByTheStoreCheckCleanAndRepairLeavesThemAsTheyAre) {
  TempDir dir;
  std::vector<FixtureImage> images = stored_images(12);
  std::vector<std::string> args = {"check"};
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string name = "image" + std::to_string(i) + ".dsk";
    images[i].save(dir.file(name));
    args.push_back(name);
  }
  ProgramRun check = run_command(args, "", dir.path().string());
  std::string clean;
  // Starts at 1 because args[0] is the command itself. For the same reason image i is args[i + 1]
  // in the loop below.
  for (std::size_t i = 1; i < args.size(); ++i) clean += args[i] + ": no problems found\n";
  EXPECT_EQ(check.out, clean);
  EXPECT_EQ(check.exit_code, 0);
  // Repair takes one image per call; of the 12 it is run on images 0, 4 and 8.
  for (std::size_t i = 0; i < images.size(); i += 4) {
    ProgramRun repair = run_command({"repair", args[i + 1]}, "", dir.path().string());
    EXPECT_EQ(repair.out, args[i + 1] + ": nothing to mend\n");
    // With nothing wrong, repair exits with 0. The same words "nothing to mend" come with exit
    // code 1 in the table above, where findings were left alone.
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
    // Fills the whole entry with noise, name, type and lengths included; the lines after it then
    // set the few fields the test depends on.
    for (std::uint8_t& byte : entry) byte = static_cast<std::uint8_t>(random());
    // Gives 1 to 63: never 0, so the slot counts as in use, and always below 64, so the two flag
    // bits, 0xC0, stay clear.
    entry[kEntryStatus] = static_cast<std::uint8_t>(1 + random() % 63);
    // With every bit set, each entry claims the same sectors as all the others. This is what makes
    // the "error: shares" looked for below certain to appear.
    std::ranges::fill(entry_map(entry), 0xFF);
    // About a third of the chains begin on track 4, which makes them likely to meet; the others
    // begin on any track number, whether the disk has it or not.
    entry[kEntryFirstTrack] = static_cast<std::uint8_t>(random() % 3 == 0 ? 4 : random());
  }
  // Gives every sector of both sides a link. Half of the links lead to track 4, which favours
  // loops, and the sector number runs from 0 to 11, so that 0 and 11 fall outside the valid 1 to
  // 10.
  for (int cylinder = 0; cylinder < kCylinders; ++cylinder)
    for (TrackNumber track : {cylinder, kSide1TrackBase + cylinder})
      for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
        image.set_link({track, sector}, {static_cast<TrackNumber>(random() % 2 ? 4 : random() % 256),
                                           static_cast<SectorNumber>(random() % 12)});
  image.save(dir.file("disk.dsk"));
  ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find("error: shares"), std::string::npos);
  // The names are random bytes, so this shows that whatever a disk holds reaches the terminal only
  // as printable ASCII, with line ends as the one exception.
  for (char c : check.out) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
  ProgramRun repair = run_command({"repair", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(repair.exit_code, 1);
  EXPECT_EQ(repair.err, "");
}

// Exit code 2 is for a command line that is wrong in itself, and 1 for a failure on an image. The
// images named in the first loop do not exist, so a code of 2 also shows that the arguments are
// judged before a file is opened. ELEVENBYTES is one character longer than the 10 a name can have.
TEST(Check, WrongCommandLines) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"}, {"check", "--bogus", "x.dsk"}, {"repair"},
        {"repair", "a.dsk", "b.dsk"}, {"undelete", "a.dsk"},
        {"undelete", "a.dsk", "ELEVENBYTES"}}) {
    ProgramRun run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 2) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("dskutil: " + args[0] + ": ")) << run.err;
  }
  // Here the command line is right and the image is not, so the exit code is 1. An image has 80
  // cylinders of 2 sides with 10 sectors of 512 bytes, which makes 819200.
  write_file(dir.file("short.dsk"), Bytes(1000));
  for (const char* command : {"check", "repair"}) {
    ProgramRun run = run_command({command, "short.dsk"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "dskutil: short.dsk: not a disk image: 1000 bytes, where an image has 819200\n");
  }
}

// ALPHA, BETA and GAMMA stored, then BETA and ALPHA erased as rm erases them.
struct Erased {
  FixtureImage before;
  FixtureImage after;
};

// Gives the same disk before and after the erasing, so that a test can start from `after` and
// compare the result with `before`.
Erased erased_files() {
  Erased e;
  e.before = two_files();
  e.before.store("GAMMA", pattern_bytes(3000, 5));
  // Copied before anything is erased, so `before` keeps all three files.
  e.after = FixtureImage(e.before.bytes());
  // Slot 1 is BETA and slot 0 ALPHA. GAMMA in slot 2 stays in use.
  e.after.erase(1).erase(0);
  return e;
}

// One name is given in the other case and one as a pattern, and both have to find their erased
// entry.
TEST(Undelete, BringsBackAnErasedFileAsItWas) {
  TempDir dir;
  Erased e = erased_files();
  e.after.save(dir.file("disk.dsk"));
  ProgramRun run = run_command({"undelete", "disk.dsk", "alpha", "B*"}, "", dir.path().string());
  EXPECT_EQ(run.out,
            "disk.dsk: ALPHA: brought back: CODE, 1200 bytes in 3 sectors\n"
            "disk.dsk: BETA: brought back: CODE, 600 bytes in 2 sectors\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  // Equality with the image from before the erasing means that undelete restores everything the
  // erasing changed and touches nothing else, GAMMA included.
  EXPECT_EQ(read_file(dir.file("disk.dsk")), e.before.bytes());
}

// A name erased twice: the entry that can be brought back is, and the other stays erased.
TEST(Undelete, OfANameErasedTwiceBringsBackTheEntryThatCanBe) {
  struct Case {
    const char* what;
    // Whether the chain of slot 0 is made to loop. It decides which of the two entries comes back
    // and for what reason the other does not.
    bool first_broken;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {"the first whole", false,
            "disk.dsk: ALPHA: brought back: CODE, 1200 bytes in 3 sectors\n"
            "disk.dsk: ALPHA: left erased (slot 1): a file of the same name is in use\n"},
           {"the first broken", true,
            "disk.dsk: ALPHA: brought back: CODE, 600 bytes in 2 sectors\n"
            "disk.dsk: ALPHA: left erased (slot 0): its chain is broken: it loops back to track "
            "4 sector 1\n"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    FixtureImage image = erased_files().after;
    // Names are stored padded with spaces to 10 characters. Written over BETA's name in slot 1,
    // this makes two erased entries called ALPHA, told apart by their lengths of 1200 and 600.
    std::string name = "ALPHA     ";
    std::ranges::copy(name, entry_name(image.slot(1)).begin());
    // Sends the second sector of slot 0's file back to its first, so that only slot 1 can be
    // brought back.
    if (c.first_broken) image.set_link({4, 2}, {4, 1});
    image.save(dir.file("disk.dsk"));
    ProgramRun run = run_command({"undelete", "disk.dsk", "ALPHA"}, "", dir.path().string());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    // Success, although one entry stays erased: the name that was asked for has its file again.
    EXPECT_EQ(run.exit_code, 0);
    // A clean check shows that the entry left erased causes no second file of that name and no
    // shared sectors.
    ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(check.out, "disk.dsk: no problems found\n");
  }
}

TEST(Undelete, RefusesWithTheReasonAndChangesNothing) {
  struct Refusal {
    const char* what;
    // Applied after the files were erased, as something that happened to the disk between the
    // erasing and the undelete.
    std::function<void(FixtureImage&)> change;
    std::vector<std::string> names;
    // Only the line with the reason; the closing line that all refusals share is added where the
    // output is compared.
    std::string err;
  };
  const std::vector<Refusal> refusals = {
      {"a sector used again by a new file",
       [](FixtureImage& image) {
         // The new file takes the second and third sectors of ALPHA but not the first, so ALPHA's
         // header is intact and the clash shows only when its chain is followed.
         image.add_file(5, "DELTA", pattern_bytes(700, 6), {{4, 2}, {4, 3}});
       },
       {"ALPHA"},
       "dskutil: disk.dsk: ALPHA: cannot be brought back: track 4 sector 2 of its chain is now "
       "used by DELTA\n"},
      {"a first sector used again",
       [](FixtureImage& image) {
         // The new file begins on BETA's first sector and so overwrites its header. The 1500 found
         // there belongs to DELTA, and the difference from the 600 in the entry gives the reuse
         // away.
         image.add_file(5, "DELTA", pattern_bytes(1500, 6), {{4, 4}, {6, 1}, {6, 2}, {6, 3}});
       },
       {"BETA"},
       "dskutil: disk.dsk: BETA: cannot be brought back: its header gives length 1500 where the "
       "entry gives 600: the first sector has been used again\n"},
      {"a chain that loops", [](FixtureImage& image) { image.set_link({4, 2}, {4, 1}); },
       {"ALPHA"},
       "dskutil: disk.dsk: ALPHA: cannot be brought back: its chain is broken: it loops back to "
       "track 4 sector 1\n"},
      {"a chain shorter than the length",
       [](FixtureImage& image) { image.set_link({4, 2}, {0, 0}); },
       {"ALPHA"},
       "dskutil: disk.dsk: ALPHA: cannot be brought back: its chain ends after 2 sectors where "
       "the length needs 3\n"},
      {"a name in use",
       [](FixtureImage& image) {
         // Renames GAMMA, which is in use. In lower case it also shows that the search for a name
         // already in use ignores case.
         std::string name = "alpha     ";
         std::ranges::copy(name, entry_name(image.slot(2)).begin());
       },
       {"ALPHA"},
       "dskutil: disk.dsk: ALPHA: cannot be brought back: a file of the same name is in use\n"},
      {"a name that matches no erased file", [](FixtureImage&) {}, {"BETA", "GAMMA"},
       "dskutil: disk.dsk: GAMMA: no erased file of that name\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    FixtureImage image = erased_files().after;
    r.change(image);
    image.save(dir.file("disk.dsk"));
    std::vector<std::string> args = {"undelete", "disk.dsk"};
    args.insert(args.end(), r.names.begin(), r.names.end());
    ProgramRun run = run_command(args, "", dir.path().string());
    // Undelete does all or nothing across the names given. In the last row BETA could come back,
    // but GAMMA matches no erased file, so BETA stays erased too.
    EXPECT_EQ(run.err, r.err + "dskutil: disk.dsk: nothing was brought back\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(read_file(dir.file("disk.dsk")), image.bytes());
  }
}

}  // namespace

namespace {

TEST(Undelete, LsAllShowsWhichErasedEntriesCanBeBroughtBack) {
  TempDir dir;
  FixtureImage image = erased_files().after;
  image.set_link({4, 2}, {4, 1});  // ALPHA's chain now loops; BETA's is whole
  image.save(dir.file("disk.dsk"));
  ProgramRun run = run_command({"ls", "-a", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  // Erased files count neither as used slots nor as used space: only GAMMA does, with one of the
  // 80 slots and 6 sectors, which are 3 K of the 780.
  EXPECT_EQ(run.out,
            "SAMDOS or MasterDos disk, no label\n"
            "NAME  TYPE        LENGTH SECT START EXECUTE FLAGS DATE\n"
            "ALPHA erased        1200    3 32768       - -     -\n"
            "BETA  recoverable    600    2 32768       - -     -\n"
            "GAMMA CODE          3000    6 32768       - -     -\n"
            "1 file, 2 erased, 79 free slots, 3 K used, 777 K free\n");

  run = run_command({"ls", "-a", "--json", "disk.dsk"}, "", dir.path().string());
  // In slot order: ALPHA cannot be brought back, BETA can, GAMMA is in use and has no such field.
  std::vector<std::string> marks;
  // Collects the value of every "recoverable" field in order. The 14 is the length of the quoted
  // key with its colon, and the value is read up to the next comma, so the field must not be the
  // last of its object.
  for (std::size_t at = run.out.find("\"recoverable\":"); at != std::string::npos;
       at = run.out.find("\"recoverable\":", at + 1))
    marks.push_back(run.out.substr(at + 14, run.out.find(',', at) - at - 14));
  EXPECT_EQ(marks, (std::vector<std::string>{"false", "true"})) << run.out;
  // The one true value stands after BETA's name and before GAMMA's, which ties it to BETA's
  // object.
  EXPECT_LT(run.out.find("\"name\":\"BETA\""), run.out.find("\"recoverable\":true"));
  EXPECT_GT(run.out.find("\"name\":\"GAMMA\""), run.out.find("\"recoverable\":true"));
}

}  // namespace

namespace {

// rm then undelete through the program gives back the same bytes, and the image checks clean
// between the two. Skipped while rm is not built.
TEST(Undelete, RoundTripAfterRm) {
  TempDir dir;
  FixtureImage image = three_files();
  image.save(dir.file("disk.dsk"));
  // The program is given the escaped form, a backslash followed by x01, as the reports print it,
  // and has to turn it back into the control byte.
  ProgramRun rm = run_command({"rm", "disk.dsk", "ALPHA", "\\x01odd"}, "", dir.path().string());
  // Skips only for this one message; any other failure of rm stops the test at the assertion
  // below.
  if (rm.exit_code == 2 && rm.err.find("not available yet") != std::string::npos)
    GTEST_SKIP() << "rm is not built";
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(check.out, "disk.dsk: no problems found\n");
  ProgramRun back =
      run_command({"undelete", "disk.dsk", "?ODD", "alpha"}, "", dir.path().string());
  EXPECT_EQ(back.exit_code, 0) << back.err;
  // The program worked on the file on disk, so `image` still holds the bytes from before rm. Here
  // ? has matched the control byte of the third name.
  EXPECT_EQ(read_file(dir.file("disk.dsk")), image.bytes());
}

}  // namespace
