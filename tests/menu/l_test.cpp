// The menu's L through the built program: files copied out of images built in the test.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture_image.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// Answers read from the script are not echoed, so the reply follows the prompt directly. Any
// script compared with this prefix must begin by opening a valid image, as open_and_run does.
const std::string kOpened = kMenuText + "? O\nOpen file name:.DSK loaded\n";
const std::string kDamaged = "Sorry, the file's sector chain is damaged\n";

// The report of a file that the fixture builder stored: start 32768, execute 65535.
std::string report(const std::string& typed, std::uint32_t length) {
  // The name is padded to the ten characters of a directory name, so "Game" gets six spaces. A
  // longer name must not be passed: the unsigned subtraction would wrap round and the string
  // constructor would throw.
  std::string name = typed + std::string(10 - typed.size(), ' ');
  return "Filename " + name + " Length " + std::to_string(length) +
         " Start 32768 Execute 65535 \n";
}

// Saves image.dsk holding one stored file.
void save_one_file(const TempDir& dir, const std::string& name, const Bytes& data) {
  FixtureImage image;
  // The file gets just the sectors its length needs, from the first data sector, track 4 sector 1,
  // and takes slot 0.
  image.add_file(0, name, data, FixtureImage::data_sectors(file_sector_count(data.size())));
  image.save(dir.file("image.dsk"));
}

// Counts what lies directly in the folder, image.dsk included, so a test that expects nothing
// written compares with the number of files it put there itself.
std::ptrdiff_t files_in(const TempDir& dir) {
  return std::distance(std::filesystem::directory_iterator(dir.path()), {});
}

// Opens image.dsk, then runs the keys and answers given.
ProgramRun open_and_run(const TempDir& dir, const std::string& script) {
  // The program runs inside the folder, so bare file names in the script resolve there. The script
  // has to bring its own q, or the run stops at the end of input instead.
  return run_program("o\nimage.dsk\n" + script, dir.path().string());
}

TEST(Load, CopiesExactlyTheDataBytes) {
  struct Case {
    std::size_t length;
    std::size_t skip;  // the data sectors passed over before the file's first
  };
  // A sector carries 510 bytes of the file besides its two link bytes, and a 9-byte header comes
  // first. So 501 bytes just fill one sector (501 + 9 = 510) and 502 need a second; 1011 just fill
  // two and 1012 need a third. Skipping 740 sectors passes over 74 tracks of ten, from track 4 to
  // track 78.
  const Case cases[] = {
      {0, 0}, {500, 0}, {501, 0}, {502, 0}, {1011, 0}, {1012, 0},
      {40000, 740},  // 79 sectors from track 78 on: across track 79 into track 128
  };
  for (const Case& c : cases) {
    TempDir dir;
    FixtureImage image;
    // Other sectors hold bytes of their own, so that a wrong sector shows in the copy.
    Bytes noise = pattern_bytes(kSectorSize, 99);
    // This has to come before add_file, which writes the file's own sectors over the noise; done
    // afterwards it would wipe out the file.
    for (auto [track, sector] : FixtureImage::data_sectors(kMapPositions))
      std::ranges::copy(noise, sector_bytes(image.disk(), track, sector).begin());
    Bytes data = pattern_bytes(c.length, static_cast<std::uint32_t>(c.length));
    SectorList sectors = FixtureImage::data_sectors(file_sector_count(c.length), c.skip);
    image.add_file(0, "FILE", data, sectors);
    image.save(dir.file("image.dsk"));
    ProgramRun run = open_and_run(dir, "l\nfile\nout.bin\nq\n");
    EXPECT_EQ(run.out, kOpened + "? L\nFilename: Save file as:" + report("file", c.length) +
                           "? Q\n")
        << c.length;
    // Comparing the whole file also catches a header copied along with the data, or padding left
    // on from the last sector.
    EXPECT_EQ(read_file(dir.file("out.bin")), data) << c.length;
  }
}

TEST(Load, FindsTheFirstMatchingNameAndReportsTheNameAsTyped) {
  TempDir dir;
  FixtureImage image;
  Bytes erased = pattern_bytes(700, 1), later = pattern_bytes(300, 2), other = pattern_bytes(9, 3);
  image.add_file(0, "GAMEX", other, FixtureImage::data_sectors(1));
  // The erased file sits in an earlier slot than the live GAME of the same name, and its 700 bytes
  // and different pattern show which of the two was copied. The skips of 1 and 3 keep the three
  // files' sectors apart.
  image.add_file(1, "gAmE", erased, FixtureImage::data_sectors(2, 1), 0);  // erased: status 0
  image.add_file(2, "GAME", later, FixtureImage::data_sectors(1, 3));
  image.save(dir.file("image.dsk"));
  // GAMEX in slot 0 must not answer to "Game", so a name matches as a whole and not by its
  // beginning. Case and trailing spaces make no difference.
  ProgramRun run = open_and_run(dir, "l\nGame\na.bin\nl\ngame  \nb.bin\nl\ngamex\nc.bin\nq\n");
  EXPECT_EQ(run.out, kOpened + "? L\nFilename: Save file as:" + report("Game", 700) +
                         "? L\nFilename: Save file as:" + report("game  ", 700) +
                         "? L\nFilename: Save file as:" + report("gamex", 9) + "? Q\n");
  EXPECT_EQ(read_file(dir.file("a.bin")), erased);
  EXPECT_EQ(read_file(dir.file("b.bin")), erased);
  EXPECT_EQ(read_file(dir.file("c.bin")), other);
}

TEST(Load, NameNotFoundAsksNothingMoreAndWritesNothing) {
  TempDir dir;
  save_one_file(dir, "ABCD", Bytes(5, 1));
  // When the name is not found, the line after it is read as the next key, not as a host file
  // name. The long name is cut to ten characters, "a very lon", in the message.
  ProgramRun run = open_and_run(dir, "l\nabc\nl\na very long name\nq\n");
  EXPECT_EQ(run.out, kOpened + "? L\nFilename: \nFile abc        not found\n"
                               "? L\nFilename: \nFile a very lon not found\n? Q\n");
  EXPECT_EQ(files_in(dir), 1);
}

TEST(Load, ReportShowsTheEntryAddresses) {
  struct Case {
    std::uint8_t status;
    std::uint8_t start_page;
    std::uint16_t start_offset;
    std::uint8_t execute_page;
    std::uint16_t execute_offset;
    const char* fields;
  };
  // Start is page * 16384 + offset - 16384, with the page cut to its low five bits: 0x21 counts as
  // 1, so offset 0 gives 0. Execute takes off 32768 instead: page 0 with 0x1234 (4660) gives
  // -28108. An execute page of 255 shows as 65535 whatever the offset, as the last row proves with
  // offset 10.
  const Case cases[] = {
      {19, 1, 32768, 255, 65535, "Start 32768 Execute 65535 "},
      {19, 0x21, 0, 0, 0x1234, "Start 0 Execute -28108 "},  // only the low 5 bits of a page count
      {19, 0, 100, 30, 65535, "Start -16284 Execute 524287 "},
      {19, 31, 65535, 31, 7, "Start 557055 Execute 475143 "},
      {19, 1, 32768, 2, 36921, "Start 32768 Execute 36921 "},
      {19, 1, 32768, 0, 32768, "Start 32768 Execute 0 "},
      {19, 1, 32768, 30, 49151, "Start 32768 Execute 507903 "},
      {16, 1, 32768, 0, 10, "Start 32768 Execute 10 "},  // BASIC: its autorun line
      {16, 1, 32768, 255, 10, "Start 32768 Execute 65535 "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FixtureImage image;
    image.add_file(0, "CODE", Bytes(20, 7), FixtureImage::data_sectors(1), c.status);
    // The entry is a view into the image, so these writes reach the saved file. They come after
    // add_file because it fills in addresses of its own.
    DirectoryEntry entry = image.slot(0);
    entry[kEntryStartPage] = c.start_page;
    write_le16(entry, kEntryStartOffset, c.start_offset);
    entry[kEntryExecutePage] = c.execute_page;
    write_le16(entry, kEntryExecuteOffset, c.execute_offset);
    image.save(dir.file("image.dsk"));
    ProgramRun run = open_and_run(dir, "l\ncode\nout.bin\nq\n");
    EXPECT_EQ(run.out, kOpened + "? L\nFilename: Save file as:Filename code       Length 20 " +
                           c.fields + "\n? Q\n")
        << c.fields;
  }
}

TEST(Load, DamagedChainWritesNoFileAndLeavesAnExistingOneAsItWas) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t at;  // the chain position whose track and sector are damaged
    int track, sector;
  };
  // Tracks run from 0 to 79 and from 128 to 207, and sectors count from 1, so track 100, track 208
  // and sector 0 lie outside the disk. The last three rows use places that exist but cannot belong
  // at that point of the chain.
  const Case cases[] = {
      {"first sector on track 100", 300, 0, 100, 1},
      {"first sector is sector 0", 300, 0, 4, 0},
      {"second sector on track 100", 2000, 1, 100, 1},
      {"third sector is sector 0", 2000, 2, 4, 0},
      {"last sector on track 208", 2000, 3, 208, 2},
      // Read on round a loop or through the directory, the file would come out as other bytes.
      {"third sector links back to the first", 2000, 2, 4, 1},
      {"third sector links to itself", 2000, 3, 4, 3},
      {"second sector lies in the directory", 2000, 1, 2, 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FixtureImage image;
    image.add_file(0, "BROKEN", pattern_bytes(c.length, 5), FixtureImage::data_sectors(4));
    // The first sector is named by the directory entry, and each later one by the link in the
    // sector before it. With at 3 and target 4, 3, the link changed is the one in track 4 sector
    // 3, which then points to itself.
    if (c.at == 0) {
      image.slot(0)[kEntryFirstTrack] = static_cast<std::uint8_t>(c.track);
      image.slot(0)[kEntryFirstSector] = static_cast<std::uint8_t>(c.sector);
    } else {
      auto [track, sector] = FixtureImage::data_sectors(c.at)[c.at - 1];
      std::span<std::uint8_t> bytes = sector_bytes(image.disk(), track, sector);
      bytes[kLinkTrack] = static_cast<std::uint8_t>(c.track);
      bytes[kLinkSector] = static_cast<std::uint8_t>(c.sector);
    }
    image.save(dir.file("image.dsk"));
    write_file(dir.file("keep.bin"), std::string("keep me"));
    // The host name is read even where nothing could be written: the next key comes after it.
    ProgramRun run = open_and_run(dir, "l\nbroken\nkeep.bin\nl\nbroken\nnew.bin\n"
                                       "l\nbroken\nno/such/folder\nq\n");
    std::string attempt = "? L\nFilename: Save file as:" + kDamaged;
    EXPECT_EQ(run.out, kOpened + attempt + attempt + attempt + "? Q\n") << c.name;
    // The old contents survive only if the whole chain is checked before the host file is opened
    // for writing, as opening it would already empty it.
    EXPECT_EQ(read_file(dir.file("keep.bin")), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}))
        << c.name;
    EXPECT_FALSE(file_exists(dir.file("new.bin"))) << c.name;
    // The two files are image.dsk and keep.bin, so no partial copy or temporary file is left under
    // another name either.
    EXPECT_EQ(files_in(dir), 2) << c.name;
  }
}

TEST(Load, HostFileThatCannotBeWrittenIsSilentOrAWriteError) {
  TempDir dir;
  save_one_file(dir, "DATA", pattern_bytes(3000, 4));
  // On Linux /dev/full opens but refuses the data, which brings the write error. A path in a
  // missing folder and the folder itself cannot be opened at all, and those pass without a
  // message. None of the three prints the file report.
  ProgramRun run =
      open_and_run(dir, "l\ndata\n/dev/full\nl\ndata\nno/such/folder\nl\ndata\n.\nq\n");
  EXPECT_EQ(run.out, kOpened +
                         "? L\nFilename: Save file as:Sorry, there has been a disk write error\n"
                         "? L\nFilename: Save file as:"
                         "? L\nFilename: Save file as:? Q\n");
}

TEST(Load, RoundTripLeavesTheImageUnchanged) {
  TempDir dir;
  FixtureImage image;
  Bytes first = pattern_bytes(5000, 8), second = pattern_bytes(123, 9);
  image.set_kind(255);
  // FIRST lies behind SECOND on the disk although its slot comes earlier, so each copy has to
  // follow its own entry and chain and not the order of the slots.
  image.add_file(0, "FIRST", first, FixtureImage::data_sectors(10, 20));
  image.add_file(1, "SECOND", second, FixtureImage::data_sectors(1, 5));
  image.save(dir.file("image.dsk"));
  // L only reads: Q needs no guard, and W writes the image as it was read.
  ProgramRun run = open_and_run(dir, "l\nfirst\n1.bin\nl\nsecond\n2.bin\nw\ncopy.dsk\nq\n");
  EXPECT_EQ(run.out, kOpened + "? L\nFilename: Save file as:" + report("first", 5000) +
                         "? L\nFilename: Save file as:" + report("second", 123) +
                         "? W\nSave file as:OK\n? Q\n");
  EXPECT_EQ(read_file(dir.file("1.bin")), first);
  EXPECT_EQ(read_file(dir.file("2.bin")), second);
  EXPECT_EQ(read_file(dir.file("copy.dsk")), image.bytes());
}

TEST(Load, GivesBackWhatSStored) {
  TempDir dir;
  Bytes big = pattern_bytes(1012, 13);
  write_file(dir.file("big.bin"), big);
  write_file(dir.file("empty.bin"), Bytes());
  // S and L both work on the unsaved image that N made, with no W between them. That image is why
  // Q asks at the end, and the last n answers it.
  ProgramRun run = run_program("n\ns\nbig.bin\nBig\ns\nempty.bin\nnothing\n"
                               "l\nBIG\nbig.out\nl\nNOTHING\nempty.out\nq\nn\n",
                               dir.path().string());
  // Using report here also checks that S stores the same start and execute addresses as the
  // fixture builder, 32768 and 65535.
  EXPECT_EQ(run.out, kMenuText + "? N\n" +
                         "? S\nOpen file name:Save Filename:t 4 s 1, t 4 s 2, OK\n" +
                         "? S\nOpen file name:Save Filename:OK\n" +
                         "? L\nFilename: Save file as:" + report("BIG", 1012) +
                         "? L\nFilename: Save file as:" + report("NOTHING", 0) + "? Q\n" +
                         kGuard);
  EXPECT_EQ(read_file(dir.file("big.out")), big);
  EXPECT_EQ(read_file(dir.file("empty.out")), Bytes());
}

TEST(Load, EndOfInputAtEitherPromptEndsTheProgram) {
  TempDir dir;
  save_one_file(dir, "A", Bytes(1, 1));
  // Input that ends at a prompt abandons the command without a message; the loop prints one more
  // "? ", finds nothing to read and stops.
  EXPECT_EQ(open_and_run(dir, "l\n").out, kOpened + "? L\nFilename: ? ");
  // The name has to match the stored A, or the second prompt would not be reached.
  EXPECT_EQ(open_and_run(dir, "l\na\n").out, kOpened + "? L\nFilename: Save file as:? ");
}

}  // namespace
