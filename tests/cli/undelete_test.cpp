// End-to-end tests of undelete: an erased file brought back as it was, the entry that can be
// when a name was erased twice, refusals that change nothing, and its lines shown only once the
// image is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

// ALPHA, BETA and GAMMA stored, then BETA and ALPHA erased as rm erases them.
struct Erased {
  // Holds all three files in use: slot 0 ALPHA, slot 1 BETA, slot 2 GAMMA. Its bytes are what a
  // full undelete has to give back.
  FixtureImage before;
  // The same disk with slots 0 and 1 erased and GAMMA still in use. Tests that damage it further
  // work on a copy of their own.
  FixtureImage after;
};

Erased erased_files() {
  Erased e;
  e.before = two_files();
  e.before.store("GAMMA", pattern_bytes(3000, 5));
  // Built from the bytes of the first image, so that the erasing below leaves that one as it was.
  e.after = FixtureImage(e.before.bytes());
  e.after.erase(1).erase(0);
  return e;
}

TEST(Undelete, BringsBackAnErasedFileAsItWas) {
  TempDir dir;
  Erased e = erased_files();
  e.after.save(dir.file("disk.dsk"));
  // One name is typed in the wrong case and the other is a pattern, so both ways of matching an
  // erased name are run.
  ProgramRun run = run_command({"undelete", "disk.dsk", "alpha", "B*"}, "", dir.path().string());
  EXPECT_EQ(run.out,
            "disk.dsk: ALPHA: brought back: CODE, 1200 bytes in 3 sectors\n"
            "disk.dsk: BETA: brought back: CODE, 600 bytes in 2 sectors\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  // The whole image is compared, so the directory entries must come back exactly as well as the
  // files' data.
  EXPECT_EQ(read_file(dir.file("disk.dsk")), e.before.bytes());
}

// A name erased twice: the entry that can be brought back is, and the other stays erased.
TEST(Undelete, OfANameErasedTwiceBringsBackTheEntryThatCanBe) {
  struct Case {
    const char* what;
    // When set, slot 0's chain is made to loop, which leaves slot 1 as the entry that can come
    // back.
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
    // Padded with spaces to the ten bytes of a name in a directory entry. It is copied over BETA's
    // name in slot 1, so two erased entries are called ALPHA: 1200 bytes in slot 0 and 600 in slot
    // 1.
    std::string name = "ALPHA     ";
    std::ranges::copy(name, entry_name(image.slot(1)).begin());
    if (c.first_broken) image.set_link({4, 2}, {4, 1});
    image.save(dir.file("disk.dsk"));
    ProgramRun run = run_command({"undelete", "disk.dsk", "ALPHA"}, "", dir.path().string());
    EXPECT_EQ(run.out, c.out);
    // An entry left erased is reported on standard output and is no error, as long as another of
    // that name came back.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
    // The entry still erased does not trouble check, even where its chain loops.
    EXPECT_EQ(check.out, "disk.dsk: no problems found\n");
  }
}

TEST(Undelete, RefusesWithTheReasonAndChangesNothing) {
  struct Refusal {
    const char* what;
    // Damages a fresh copy of the erased image before it is saved; the damaged bytes are then what
    // must still be on the disk afterwards.
    std::function<void(FixtureImage&)> change;
    std::vector<std::string> names;
    std::string err;
  };
  // ALPHA's chain runs 4/1, 4/2, 4/3 and BETA's starts at 4/4. A link of {0, 0} ends a chain, so
  // setting it on 4/2 leaves ALPHA 2 sectors where its 1200 bytes need 3. In the last case BETA
  // could be brought back, but GAMMA is in use and so matches no erased file, and that one name
  // refuses the whole command.
  const std::vector<Refusal> refusals = {
      {"a sector used again by a new file",
       [](FixtureImage& image) {
         // Takes ALPHA's second and third sectors but not its first, so the header still agrees
         // with the entry and the refusal comes from the chain; it names the first sector found in
         // use.
         image.add_file(5, "DELTA", pattern_bytes(700, 6), {{4, 2}, {4, 3}});
       },
       {"ALPHA"},
       "dskutil: disk.dsk: ALPHA: cannot be brought back: track 4 sector 2 of its chain is now "
       "used by DELTA\n"},
      {"a first sector used again",
       [](FixtureImage& image) {
         // DELTA starts on BETA's first sector, so the header read there is DELTA's. That mismatch
         // is the reason given, although the sector is also in use by DELTA.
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
         // GAMMA, which is in use, is renamed in lower case: names that differ only in case count
         // as the same.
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
    EXPECT_EQ(run.err, r.err + "dskutil: disk.dsk: nothing was brought back\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(read_file(dir.file("disk.dsk")), image.bytes());
  }
}

// (Here rather than with ls: what ls -a marks is undelete's own judgement of each entry.)
TEST(Undelete, LsAllShowsWhichErasedEntriesCanBeBroughtBack) {
  TempDir dir;
  FixtureImage image = erased_files().after;
  image.set_link({4, 2}, {4, 1});  // ALPHA's chain now loops; BETA's is whole
  image.save(dir.file("disk.dsk"));
  ProgramRun run = run_command({"ls", "-a", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  // Erased entries count as free: GAMMA's 6 sectors alone make the 3 K used, and its slot is the
  // only one taken beside the 79 free.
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
  // The key with its quotes and colon is 14 characters long, so the value starts at at + 14 and
  // runs to the next comma.
  for (std::size_t at = run.out.find("\"recoverable\":"); at != std::string::npos;
       at = run.out.find("\"recoverable\":", at + 1))
    marks.push_back(run.out.substr(at + 14, run.out.find(',', at) - at - 14));
  EXPECT_EQ(marks, (std::vector<std::string>{"false", "true"})) << run.out;
  // The two positions tie the true mark to BETA: it comes after BETA's name and before GAMMA's.
  EXPECT_LT(run.out.find("\"name\":\"BETA\""), run.out.find("\"recoverable\":true"));
  EXPECT_GT(run.out.find("\"name\":\"GAMMA\""), run.out.find("\"recoverable\":true"));
}

// rm then undelete through the program gives back the same bytes, and the image checks clean
// between the two. Skipped while rm is not built.
TEST(Undelete, RoundTripAfterRm) {
  TempDir dir;
  FixtureImage image = three_files();
  image.save(dir.file("disk.dsk"));
  ProgramRun rm = run_command({"rm", "disk.dsk", "ALPHA", "\\x01odd"}, "", dir.path().string());
  // Both the exit code and the message must match for a skip; rm failing in another way fails the
  // test below.
  if (rm.exit_code == 2 && rm.err.find("not available yet") != std::string::npos)
    GTEST_SKIP() << "rm is not built";
  ASSERT_EQ(rm.exit_code, 0) << rm.err;
  ProgramRun check = run_command({"check", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(check.out, "disk.dsk: no problems found\n");
  // The names are typed differently from those given to rm: ? stands for the byte 1, and the case
  // is changed.
  ProgramRun back =
      run_command({"undelete", "disk.dsk", "?ODD", "alpha"}, "", dir.path().string());
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(read_file(dir.file("disk.dsk")), image.bytes());
}

TEST(Undelete, ShowsItsLinesOnlyWhenTheImageIsWritten) {
  TempDir dir;
  FixtureImage image;
  image.add_file(0, "GONE", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  image.erase(0);
  // LOST is erased before OVER is stored on the same two sectors, so its data is overwritten and
  // its sectors are in use. GONE has a sector of its own and stays whole.
  image.add_file(1, "LOST", pattern_bytes(600, 2), FixtureImage::data_sectors(2, 1));
  image.erase(1);
  image.add_file(2, "OVER", pattern_bytes(600, 3), FixtureImage::data_sectors(2, 1));
  image.save(dir.file("disk.dsk"));
  Bytes before = read_file(dir.file("disk.dsk"));

  // GONE could come back, but LOST cannot: nothing is written, and GONE's line is not shown.
  ProgramRun refused = run_in(dir, {"undelete", "disk.dsk", "GONE", "LOST"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("dskutil: disk.dsk: LOST: cannot be brought back: "))
      << refused.err;
  EXPECT_TRUE(refused.err.ends_with("\ndskutil: disk.dsk: nothing was brought back\n"))
      << refused.err;
  EXPECT_EQ(read_file(dir.file("disk.dsk")), before);

  // GONE asked for alone succeeds, which shows that LOST was what held it back above.
  ProgramRun back = run_in(dir, {"undelete", "disk.dsk", "GONE"});
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(back.err, "");
  EXPECT_EQ(back.out, "disk.dsk: GONE: brought back: CODE, 100 bytes in 1 sector\n");
  ProgramRun names = run_in(dir, {"ls", "--names", "disk.dsk"});
  // LOST is still erased and so is not listed.
  EXPECT_EQ(names.out, "GONE\nOVER\n");
}

}  // namespace
