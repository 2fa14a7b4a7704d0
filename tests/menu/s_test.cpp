// The menu's S through the built program: what it prints, and the bytes of the image it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/fixture_image.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// The names typed at the prompts are piped in and not echoed, so the prompt and the reply stand
// side by side here.
const std::string kOpened = "? O\nOpen file name:.DSK loaded\n";

// An image whose every byte is stale data, except what makes each directory slot free and
// empty: status 0 and a clear map. So every byte a store must leave alone has a value to keep.
FixtureImage stale_image(std::uint8_t kind) {
  FixtureImage image(pattern_bytes(kImageSize, 99));
  image.set_kind(kind);
  // The kind must be set before this loop, because it decides how many slots there are: 80 with
  // four directory tracks, 120 with six.
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    // These slots lie in track 4 sector 1, which holds file data when the directory is longer than
    // four tracks. Their bytes stay stale like any other data.
    if (is_data_sector_slot(image.disk(), index)) continue;
    image.slot(index)[kEntryStatus] = kStatusFree;
    // The map of a free slot still counts when free sectors are looked for, as the erased-slot
    // case below shows, so a stale map would make sectors look taken.
    std::ranges::fill(entry_map(image.slot(index)), std::uint8_t{0});
  }
  return image;
}

// Both ends are included: 0 to 758 marks 759 sectors. Position p is the sector p % 10 + 1 of the p
// / 10th track after track 4, and the tracks after 79 are numbered from 128.
void set_map(FixtureImage& image, int slot, int first, int last) {
  for (int position = first; position <= last; ++position)
    map_set(entry_map(image.slot(slot)), position);
}

// Slot 0 holds a file that takes every sector but the given ones.
void fill_all_but(FixtureImage& image, std::initializer_list<int> free_positions) {
  image.add_entry(0, 19, "FULL", kMapPositions - static_cast<int>(free_positions.size()), 1);
  std::span<std::uint8_t, kSectorMapSize> map = entry_map(image.slot(0));
  std::ranges::fill(map, std::uint8_t{0xFF});
  // Position p is bit p % 8 of byte p / 8, lowest bit first. Position 100 clears bit 4 of byte 12,
  // which leaves 0xEF there.
  for (int position : free_positions)
    map[static_cast<std::size_t>(position / 8)] &= static_cast<std::uint8_t>(~(1 << position % 8));
}

// The image as it must be after storing data in slot over the given sectors, built without the
// program's code: the entry's old map gives way to the new file's, and byte 220 is cleared.
Bytes stored_image(const Bytes& before, int slot, const std::string& name, const Bytes& data,
                   const SectorList& sectors) {
  FixtureImage image(before);
  std::ranges::fill(entry_map(image.slot(slot)), std::uint8_t{0});
  image.slot(slot)[kEntryClearedByStore] = 0;
  // Everything outside the entry and the file's sectors keeps its value from before, so comparing
  // with this image also catches a store that writes where it must not.
  image.add_file(slot, name, data, sectors);
  return image.bytes();
}

// The first offset at which two images differ, or -1.
long first_difference(const Bytes& a, const Bytes& b) {
  // A difference in size counts as a difference at offset 0. That fails a comparison with -1 and
  // keeps the loop below from reading past the end of the shorter image.
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return -1;
}

// A file's data, following its chain from the entry as a reader of the disk would.
Bytes read_back(FixtureImage& image, int slot) {
  DirectoryEntry entry = image.slot(slot);
  std::uint32_t length = entry_length(entry);
  TrackNumber track = entry[kEntryFirstTrack];
  SectorNumber sector = entry[kEntryFirstSector];
  Bytes data;
  // Only the first sector carries the file header, so it holds 501 bytes of data where each later
  // one holds 510.
  std::size_t start = kHeaderSize;
  // Each pass adds at least one byte, so even a chain that loops back on itself ends once the
  // length is reached. An empty file reads no sector.
  while (data.size() < length) {
    std::span<std::uint8_t> bytes = sector_bytes(image.disk(), track, sector);
    if (bytes.empty()) {
      // This records a failure without leaving the function. The data read so far is returned, and
      // the caller's comparison fails on it too.
      ADD_FAILURE() << "chain leaves the image at " << track << "/" << sector;
      break;
    }
    // For 1012 bytes the three passes take 501, 510 and 1.
    std::size_t take = std::min<std::size_t>(length - data.size(), kSectorDataSize - start);
    data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
                bytes.begin() + static_cast<std::ptrdiff_t>(start + take));
    // The link is read even from the last sector, but it is not followed, since the loop condition
    // ends the walk by length.
    track = bytes[kLinkTrack];
    sector = bytes[kLinkSector];
    start = 0;
  }
  return data;
}

// The last two fields have defaults, so a case names them only when it types something other than
// the usual two lines.
struct StoreCase {
  const char* name;
  std::function<FixtureImage()> build;  // none: a fresh image made with N
  std::size_t length;
  int slot;
  // In the order of the file's chain, which is also the order in which free positions are found.
  SectorList sectors;
  // Names each sector of the file but the last, so a file of one sector prints nothing here.
  std::string progress;                         // printed before "OK"
  std::string answers = "host.bin\nNAME\n";     // typed after S
  std::string stored_name = "NAME";
};

// Each case runs N or O, then S, W and Q, and compares the whole written image. Q brings no guard
// because W has cleared the unsaved state.
TEST(SaveCommand, StoresOnFreshAndPreparedImages) {
  const StoreCase cases[] = {
      {"empty file", nullptr, 0, 0, {{4, 1}}, ""},
      {"501 bytes fill one sector", nullptr, 501, 0, {{4, 1}}, ""},
      {"502 bytes take two", nullptr, 502, 0, {{4, 1}, {4, 2}}, "t 4 s 1, "},
      {"1012 bytes take three", nullptr, 1012, 0, {{4, 1}, {4, 2}, {4, 3}},
       "t 4 s 1, t 4 s 2, "},
      {"stale bytes around the file stay", [] { return stale_image(0); }, 1012, 0,
       {{4, 1}, {4, 2}, {4, 3}}, "t 4 s 1, t 4 s 2, "},
      {"SAMDOS", [] { return stale_image(255); }, 502, 0, {{4, 1}, {4, 2}}, "t 4 s 1, "},
      {"5 directory tracks: track 4 sector 1, then track 5",
       [] { return stale_image(1); }, 1100, 0, {{4, 1}, {5, 1}, {5, 2}}, "t 4 s 1, t 5 s 1, "},
      {"6 directory tracks", [] { return stale_image(2); }, 502, 0, {{4, 1}, {6, 1}},
       "t 4 s 1, "},
      {"6 directory tracks, entry after track 4 sector 1",
       [] {
         FixtureImage image = stale_image(2);
         // The first four directory tracks hold 80 slots, at two a sector. Slots 80 and 81 would
         // lie in track 4 sector 1, which is data, so the next usable slot is 82.
         for (int i = 0; i < 80; ++i) image.add_entry(i, 19, "EMPTY", 0, 0);
         return image;
       },
       10, 82, {{4, 1}}, ""},
      {"the walk passes from track 79 to track 128",
       [] {
         FixtureImage image = stale_image(0);
         image.add_entry(0, 19, "BIG", 759, 759 * 510);
         // Takes every position up to track 79 sector 9. The next free ones are 759, which is
         // 79/10, and 760, which is 128/1.
         set_map(image, 0, 0, 758);
         return image;
       },
       1012, 1, {{79, 10}, {128, 1}, {128, 2}}, "t 79 s 10, t 128 s 1, "},
      {"an erased slot is reused, its sectors stay in use",
       [] {
         FixtureImage image = stale_image(0);
         image.add_entry(0, 0, "OLD", 3, 1500).add_entry(1, 19, "KEEP", 1, 100);
         // The erased entry's map still holds positions 0 to 2 and KEEP holds 3, so the search
         // starts at position 4, which is track 4 sector 5.
         set_map(image, 0, 0, 2);
         set_map(image, 1, 3, 3);
         return image;
       },
       502, 0, {{4, 5}, {4, 6}}, "t 4 s 5, "},
      {"gaps are filled first",
       [] {
         FixtureImage image = stale_image(0);
         image.add_entry(0, 19, "A", 1, 1).add_entry(1, 19, "B", 1, 1);
         set_map(image, 0, 0, 0);
         // Positions 0 and 2 are taken, so three sectors come from 1, 3 and 4.
         set_map(image, 1, 2, 2);
         return image;
       },
       1012, 2, {{4, 2}, {4, 4}, {4, 5}}, "t 4 s 2, t 4 s 4, "},
      {"exact fit in the last three free sectors",
       [] {
         FixtureImage image = stale_image(0);
         // Three sectors hold 501 + 510 + 510 = 1521 bytes, the length of this case. One byte more
         // is refused in the test below.
         fill_all_but(image, {100, 500, 1559});
         return image;
       },
       1521, 1, {{14, 1}, {54, 1}, {207, 10}}, "t 14 s 1, t 54 s 1, "},
      {"a second word after the host name is the stored name", nullptr, 10, 0, {{4, 1}}, "",
       "host.bin extra\n", " extra"},
      {"a long name is cut to 10 characters, case kept", nullptr, 10, 0, {{4, 1}}, "",
       "host.bin\nabcdefghijklm\n", "abcdefghij"},
  };
  for (const StoreCase& c : cases) {
    TempDir dir;
    Bytes data = pattern_bytes(c.length, 5);
    write_file(dir.file("host.bin"), data);
    // N makes an image of zero bytes, so this is the starting point when no image is built.
    Bytes before(kImageSize, 0);
    std::string script = "n\n";
    std::string shown = "? N\n";
    if (c.build) {
      before = c.build().bytes();
      write_file(dir.file("in.dsk"), before);
      script = "o\nin.dsk\n";
      shown = kOpened;
    }
    ProgramRun run = run_program(script + "s\n" + c.answers + "w\nout.dsk\nq\n",
                                 dir.path().string());
    EXPECT_EQ(run.out, kMenuText + shown + "? S\nOpen file name:Save Filename:" + c.progress +
                           "OK\n? W\nSave file as:OK\n? Q\n")
        << c.name;
    EXPECT_EQ(first_difference(read_file(dir.file("out.dsk")),
                               stored_image(before, c.slot, c.stored_name, data, c.sectors)),
              -1)
        << c.name;
  }
}

struct RefusalCase {
  const char* name;
  // Changes a fresh image in place. The same object later serves as the expected result.
  std::function<void(FixtureImage&)> build;
  std::function<std::string(const TempDir&)> host;  // makes the host file, gives its name
  std::string message;
};

// A folder given as the host file opens as a file that cannot be read, except on Windows,
// where it cannot be opened at all and the refusal is silent.
std::string folder_refusal() {
  return testing_windows_build() ? "" : "Sorry, there has been a disk read error\n";
}

std::string host_of(const TempDir& dir, std::size_t size) {
  write_file(dir.file("host.bin"), pattern_bytes(size, 3));
  return "host.bin";
}

// Each refusal is run twice from the same file: once straight to Q, to see that no guard appears,
// and once through W, to compare the bytes.
TEST(SaveCommand, RefusalsLeaveTheImageAndItsFlags) {
  const RefusalCase cases[] = {
      {"directory full",
       [](FixtureImage& image) {
         // The entries take no sectors, so the refusal can only come from the directory and not
         // from a lack of space.
         for (int i = 0; i < 80; ++i) image.add_entry(i, 19, "F", 0, 0);
       },
       [](const TempDir& dir) { return host_of(dir, 10); }, "Sorry, Directory full on dsk\n"},
      {"directory full but for track 4 sector 1",
       [](FixtureImage& image) {
         image.set_kind(2);
         // The two slots left out are those in track 4 sector 1. Taking them for free entries
         // would overwrite file data.
         for (int i = 0; i < 120; ++i)
           if (i != 80 && i != 81) image.add_entry(i, 19, "F", 0, 0);
       },
       [](const TempDir& dir) { return host_of(dir, 10); }, "Sorry, Directory full on dsk\n"},
      {"a folder as host file", [](FixtureImage&) {},
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "folder");
         return std::string("folder");
       },
       folder_refusal()},
      {"one byte more than fits",
       [](FixtureImage& image) { fill_all_but(image, {100, 500, 1559}); },
       [](const TempDir& dir) { return host_of(dir, 1522); }, "Sorry, Not enough space on dsk\n"},
      {"an empty file on a disk without a free sector",
       [](FixtureImage& image) { fill_all_but(image, {}); },
       [](const TempDir& dir) { return host_of(dir, 0); }, "Sorry, Not enough space on dsk\n"},
      {"a sparse file of 5 GiB is refused without being read", [](FixtureImage&) {},
       [](const TempDir& dir) {
         write_file(dir.file("huge.bin"), Bytes{});
         // The shift is done in 64 bits, because 5 GiB does not fit in 32.
         std::filesystem::resize_file(dir.file("huge.bin"), 5ull << 30);
         return std::string("huge.bin");
       },
       "Sorry, Not enough space on dsk\n"},
      {"a host file that cannot be opened", [](FixtureImage&) {},
       [](const TempDir&) { return std::string("missing.bin"); }, ""},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    FixtureImage image;
    c.build(image);
    image.save(dir.file("in.dsk"));
    std::string host = c.host(dir);
    std::string start = "o\nin.dsk\ns\n" + host + "\n";
    std::string shown = kMenuText + kOpened + "? S\nOpen file name:" + c.message;
    // Nothing more is asked: the next line is a menu key. No guard at Q: unsaved is still clear.
    ProgramRun run = run_program(start + "q\n", dir.path().string());
    EXPECT_EQ(run.out, shown + "? Q\n") << c.name;
    run = run_program(start + "w\nout.dsk\nq\n", dir.path().string());
    EXPECT_EQ(run.out, shown + "? W\nSave file as:OK\n? Q\n") << c.name;
    EXPECT_EQ(first_difference(read_file(dir.file("out.dsk")), image.bytes()), -1) << c.name;
  }
}

// N leaves the image unsaved, and a refused S must not clear that: Q still brings the guard, which
// is answered with n.
TEST(SaveCommand, RefusalAfterNewKeepsTheImageUnsaved) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  ProgramRun run = run_program("n\ns\nfolder\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out,
            kMenuText + "? N\n? S\nOpen file name:" + folder_refusal() + "? Q\n" + kGuardText);
}

TEST(SaveCommand, WithoutAnImageIsSilentAndAsksNothing) {
  TempDir dir;
  ProgramRun run = run_program("s\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? S\n? Q\n");
}

TEST(SaveCommand, InputEndingAtTheNameStoresNothing) {
  TempDir dir;
  // The image is opened rather than made with N, which would itself leave changes unsaved and put
  // a message on the error output.
  FixtureImage().save(dir.file("in.dsk"));
  write_file(dir.file("host.bin"), Bytes(100, 1));
  ProgramRun run = run_program("o\nin.dsk\ns\nhost.bin\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + kOpened + "? S\nOpen file name:Save Filename:? ");
  EXPECT_EQ(run.err, "");  // nothing unsaved at the end
}

TEST(SaveCommand, GuardAsksAfterAStore) {
  TempDir dir;
  FixtureImage().save(dir.file("in.dsk"));
  write_file(dir.file("host.bin"), Bytes(100, 1));
  const std::string stored = kOpened + "? S\nOpen file name:Save Filename:OK\n";
  ProgramRun run = run_program("o\nin.dsk\ns\nhost.bin\nNAME\nq\nn\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + stored + "? Q\n" + kGuardText);
  // Answering n at the guard drops the stored file and goes on to ask for the name. The newly
  // loaded image has nothing unsaved, so Q ends at once.
  run = run_program("o\nin.dsk\ns\nhost.bin\nNAME\no\nn\nin.dsk\nq\n", dir.path().string());
  EXPECT_EQ(run.out, kMenuText + stored + "? O\n" + kGuardText + "Open file name:.DSK loaded\n? Q\n");
}

TEST(SaveCommand, StoreListWriteReopenRoundTrip) {
  TempDir dir;
  Bytes first = pattern_bytes(1012, 11);
  Bytes second = pattern_bytes(600, 12);
  write_file(dir.file("first.bin"), first);
  write_file(dir.file("second.bin"), second);
  // The files take three and two sectors, which leaves 1560 - 5 = 1555 of half a K each: 777.5,
  // shown as 777.
  const std::string listing =
      "? D\n*** SAMDOS or MasterDos directory:\nFIRST      ..  1012 SECOND     ..   600 \n"
      "2 files, 777 K free\n";
  // The second file starts at position 3, track 4 sector 4. The listing must read the same before
  // the write and after the reopening.
  ProgramRun run = run_program(
      "n\ns\nfirst.bin\nFIRST\ns\nsecond.bin\nSECOND\nd\nw\nout.dsk\no\nout.dsk\nd\nq\n",
      dir.path().string());
  EXPECT_EQ(run.out, kMenuText + "? N\n" +
                         "? S\nOpen file name:Save Filename:t 4 s 1, t 4 s 2, OK\n" +
                         "? S\nOpen file name:Save Filename:t 4 s 4, OK\n" + listing +
                         "? W\nSave file as:OK\n" + kOpened + listing + "? Q\n");
  FixtureImage written(read_file(dir.file("out.dsk")));
  EXPECT_EQ(read_back(written, 0), first);
  EXPECT_EQ(read_back(written, 1), second);
  EXPECT_EQ(entry_start_address(written.slot(0)), 32768u);
}

}  // namespace
