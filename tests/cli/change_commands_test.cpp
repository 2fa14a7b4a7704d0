// End-to-end tests of what the commands that change an image (put, rm, mv, attr, new) share,
// each test a table or a run over several of them: a wrong command line or a change that cannot
// be made leaves the image byte for byte; random sequences and damaged images keep it
// consistent; concurrent changes take turns at the image's lock. The behaviours of one command
// are in its own file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fs/file_info.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_invariants.h"
#include "tests/support/program_runner.h"
#include "tests/support/stored_files.h"
#include "tests/support/test_support.h"

namespace {

// Command lines that are wrong: exit 2, the usage hint, and the image untouched.
TEST(ChangeCommands, WrongCommandLinesAreRefusedWithStatus2) {
  // The host file `elevenbytes` exists and its name has 11 characters, so putting it without
  // `--as` fails on the name and not on opening the file. The same length is tried as a new name
  // for `mv` and as a label for `new`. The load addresses 16383 and 524288 are both expected to be
  // refused, as are numbers with trailing letters, a sign or no digits.
  const std::vector<std::vector<std::string>> cases = {
      {"put", "--load", "16383", "disk.dsk", "data"},
      {"put", "--load", "524288", "disk.dsk", "data"},
      {"put", "--exec", "100", "disk.dsk", "data"},
      {"put", "--load", "0x", "disk.dsk", "data"},
      {"put", "--load", "", "disk.dsk", "data"},
      {"put", "--type", "", "disk.dsk", "data"},
      {"put", "--load", "12ab", "disk.dsk", "data"},
      {"put", "--load", "-20000", "disk.dsk", "data"},
      {"put", "--type", "0", "disk.dsk", "data"},
      {"put", "--type", "64", "disk.dsk", "data"},
      {"put", "--type", "basic!", "disk.dsk", "data"},
      {"put", "--mode", "2", "disk.dsk", "data"},
      {"put", "--type", "screen", "--mode", "5", "disk.dsk", "data"},
      {"put", "--as", "A", "disk.dsk", "data", "data"},
      {"put", "disk.dsk", "-"},
      {"put", "disk.dsk", "elevenbytes"},
      {"put", "--as", "a*b", "disk.dsk", "data"},
      {"put", "disk.dsk"},
      {"rm", "disk.dsk"},
      {"mv", "disk.dsk", "DATA", "elevenbytes"},
      {"mv", "disk.dsk", "DATA", "new?"},
      {"mv", "disk.dsk", "DATA", ""},
      {"attr", "disk.dsk", "DATA"},
      {"attr", "--hidden", "--visible", "disk.dsk", "DATA"},
      {"attr", "--protected", "--unprotected", "disk.dsk", "DATA"},
      {"new", "--dir-tracks", "3", "other.dsk"},
      {"new", "--dir-tracks", "40", "other.dsk"},
      {"new", "--samdos", "--dir-tracks", "5", "other.dsk"},
      {"new", "--samdos", "--label", "X", "other.dsk"},
      {"new", "--label", "elevenbytes", "other.dsk"},
      {"new", "--label", "\\xFFA", "other.dsk"},
  };
  TempDir dir;
  write_file(dir.file("data"), pattern_bytes(100, 1));
  write_file(dir.file("elevenbytes"), pattern_bytes(100, 1));
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  // DATA is really on the disk, so the `mv` and `attr` rows can only be refused for their
  // arguments and not for a name that isn't there.
  ASSERT_EQ(run_in(dir, {"put", "--as", "DATA", "disk.dsk", "data"}).exit_code, 0);
  // One snapshot serves the whole table: no row may change the image, so the rows can share it
  // without rebuilding.
  Bytes before = read_file(dir.file("disk.dsk"));
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    ProgramRun run = run_in(dir, args, "piped");
    EXPECT_EQ(run.exit_code, 2) << line << run.err;
    // `rfind` with position 0 can match only at the very start, which makes this a prefix test:
    // the message has to open with the program and the command, such as "dskutil: put: ".
    EXPECT_EQ(run.err.rfind("dskutil: " + args[0] + ": ", 0), 0u) << line << run.err;
    EXPECT_NE(run.err.find("Try 'dskutil help " + args[0] + "'."), std::string::npos) << line;
    EXPECT_EQ(run.out, "") << line;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << line;
    // The `new` rows name an image that doesn't exist beforehand, so a refused `new` must not
    // leave even an empty file.
    EXPECT_FALSE(file_exists(dir.file("other.dsk"))) << line;
  }
}

// Each change that cannot be made: exit 1, a message naming what failed, the image byte for
// byte as it was, and no file left beside it.
TEST(ChangeCommands, RefusedChangesLeaveTheImageByteIdentical) {
  // `message` is the text expected after "dskutil: ". `build` adds to the base image that the loop
  // makes for each row; left null, the row runs on KEEP and GUARD alone.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    std::function<void(FixtureImage&)> build = nullptr;
  };
  // Slots 0 and 1 of the directory belong to KEEP and GUARD, so a row that adds entries starts at
  // slot 2. Several rows name a good file before the bad one, as in `put small Keep`: the good one
  // must not be stored either, because a command is carried out for all its files or for none.
  const Case cases[] = {
      {"name taken, in another case", {"put", "--as", "keep", "disk.dsk", "small"},
       "disk.dsk: keep: a file of this name is on the disk; --replace replaces it"},
      {"second of two files taken", {"put", "disk.dsk", "small", "Keep"}, "disk.dsk: Keep: a file of this name"},
      {"host file missing", {"put", "disk.dsk", "small", "missing"}, "disk.dsk: missing: cannot open"},
      {"no room", {"put", "disk.dsk", "big"}, "disk.dsk: big: not enough space"},
      {"replace too large keeps the old file", {"put", "--replace", "--as", "KEEP", "disk.dsk", "big"},
       "disk.dsk: KEEP: not enough space"},
      {"replace a protected file", {"put", "--replace", "--as", "GUARD", "disk.dsk", "small"},
       "disk.dsk: GUARD: the file to be replaced is protected"},
      {"directory full", {"put", "disk.dsk", "small"}, "disk.dsk: small: the directory is full",
       [](FixtureImage& image) {
         // Filling from slot 2 up to the last one leaves no free entry. The names E2, E3 and so on
         // differ from each other and from `small`, so the put fails on the full directory and not
         // on a taken name.
         for (int index = 2; index < slot_count(image.disk()); ++index)
           image.add_entry(index, kTypeCode, "E" + std::to_string(index), 0, 0);
       }},
      {"rm of a name not there", {"rm", "disk.dsk", "KEEP", "nothing"}, "disk.dsk: nothing: no such file"},
      {"rm of a protected file", {"rm", "disk.dsk", "*"}, "disk.dsk: GUARD: the file is protected; -f erases it"},
      {"rm of an erased file", {"rm", "disk.dsk", "OLD"}, "disk.dsk: OLD: no such file",
       [](FixtureImage& image) { image.add_entry(2, 0, "OLD", 1, 10); }},
      {"mv onto another file", {"mv", "disk.dsk", "KEEP", "guard"}, "disk.dsk: guard: another file has the new name"},
      {"mv of a pattern matching two", {"mv", "disk.dsk", "*", "X"}, "disk.dsk: *: matches 2 files; mv renames one"},
      {"mv of a name not there", {"mv", "disk.dsk", "nothing", "X"}, "disk.dsk: nothing: no such file"},
      {"attr of a name not there", {"attr", "--hidden", "disk.dsk", "KEEP", "nothing"}, "disk.dsk: nothing: no such file"},
      {"new over an existing file", {"new", "disk.dsk"}, "disk.dsk: exists; -f replaces it"},
      {"image of the wrong size", {"rm", "short.dsk", "KEEP"}, "short.dsk: not a disk image: 1000 bytes"},
      {"image missing", {"put", "none.dsk", "small"}, "none.dsk: cannot open"},
  };
  // Each row gets its own directory and image, so entries added by one `build` can't reach the
  // next row.
  for (const Case& c : cases) {
    TempDir dir;
    FixtureImage image;
    image.add_file(0, "KEEP", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
    // The second argument skips the six sectors that KEEP occupies, so the two files don't share a
    // sector.
    image.add_file(1, "GUARD", pattern_bytes(10, 2), FixtureImage::data_sectors(1, 6),
                   kStoredFileStatus | kStatusProtected);
    // This has to come after the base files and before the save, or the row's additions would not
    // be in the image the program opens.
    if (c.build) c.build(image);
    image.save(dir.file("disk.dsk"));
    // All host files are written for each row, used or not, so that the list of names expected at
    // the end is the same for the whole table.
    write_file(dir.file("short.dsk"), Bytes(1000, 0));
    write_file(dir.file("small"), pattern_bytes(10, 3));
    write_file(dir.file("Keep"), pattern_bytes(20, 3));
    write_file(dir.file("big"), pattern_bytes(kWholeDisk, 3));  // too much even with KEEP gone
    Bytes before = read_file(dir.file("disk.dsk"));
    ProgramRun run = run_in(dir, c.args);
    EXPECT_EQ(run.exit_code, 1) << c.what << run.err;
    // The message is searched for and not compared whole, so a row may give only its beginning,
    // such as "cannot open" without the reason that may follow.
    EXPECT_NE(run.err.find("dskutil: " + c.message), std::string::npos) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << c.what;
    // Comparing the full set of names catches a leftover temporary or lock file, and also a
    // `none.dsk` created by the put into an image that doesn't exist.
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk", "short.dsk", "small", "Keep", "big"})) << c.what;
  }
}

// Twenty puts started at once into one image: the lock makes them take turns, and each one
// that waited changes the image that the one before it left, so none is lost.
TEST(ChangeCommands, ConcurrentPutsLoseNoFile) {
  constexpr int kWriters = 20;
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  // Length and seed both depend on the index, from 3000 bytes for f0 to 3000 + 97 * 19 = 4843 for
  // f19, so contents stored under the wrong name would show up in the comparison below.
  for (int i = 0; i < kWriters; ++i)
    write_file(dir.file("f" + std::to_string(i)), pattern_bytes(3000 + 97 * static_cast<std::size_t>(i), static_cast<std::uint32_t>(i)));
  // The vector has its full size before a thread starts. Each thread then writes only its own
  // element and nothing reallocates, so the results need no mutex.
  std::vector<ProgramRun> runs(kWriters);
  std::vector<std::thread> writers;
  // `i` is captured by value because the loop goes on changing it while the threads run; `runs`
  // and `dir` can be captured by reference because they outlive the join.
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&, i] { runs[static_cast<std::size_t>(i)] = run_in(dir, {"put", "disk.dsk", "f" + std::to_string(i)}); });
  // All writers must be joined before `runs` or the image is read; until then both may still be
  // changing.
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(runs[static_cast<std::size_t>(i)].exit_code, 0) << i << runs[static_cast<std::size_t>(i)].err;

  FixtureImage image(read_file(dir.file("disk.dsk")));
  std::vector<std::string> faults = invariant_faults(image.disk());
  // The streamed text is evaluated only when the expectation fails, so `front()` is not called on
  // an empty list. The same pattern is used in the random test.
  EXPECT_TRUE(faults.empty()) << faults.front();
  // This directory and `disk.dsk` are the two names that the last check adds to the twenty host
  // files.
  std::filesystem::create_directory(dir.path() / "out");
  ProgramRun got = run_in(dir, {"get", "-C", "out", "disk.dsk", "*"});
  EXPECT_EQ(got.exit_code, 0) << got.err;
  for (int i = 0; i < kWriters; ++i) {
    std::string name = "f" + std::to_string(i);
    ASSERT_TRUE(file_exists(dir.file("out/" + name))) << name << " was lost";
    EXPECT_EQ(read_file(dir.file("out/" + name)), read_file(dir.file(name))) << name;
  }
  // No temporary file is left beside the image.
  EXPECT_EQ(names_in(dir).size(), static_cast<std::size_t>(kWriters) + 2);
}

// What a sequence of commands should have left: each file's data and flags by folded name.
struct Expected {
  Bytes data;
  // False for both flags is the state expected of a newly put file. A replacing put builds a new
  // `Expected` from the data alone, so it also clears the flags of the file it replaces.
  bool hidden = false;
  bool is_protected = false;
};

// Makes the key of the model: only a to z change, by subtracting 32, so "Data.Bin" and "data.bin"
// both become "DATA.BIN". Other characters stay as they are.
std::string folded(const std::string& name) {
  std::string text;
  for (char c : name) text.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return text;
}

// Random put, rm, mv and attr through the program on a valid image: after each, the file
// system is consistent and holds what the model says; each refused command leaves the image
// byte-identical.
TEST(ChangeCommands, RandomSequencesKeepTheImageConsistent) {
  // The sequence runs on two sorts of disk, one made with `--samdos` and one with six directory
  // tracks.
  for (const std::vector<std::string>& kind : {std::vector<std::string>{"--samdos"},
                                               std::vector<std::string>{"--dir-tracks", "6"}}) {
    TempDir dir;
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), kind.begin(), kind.end());
    args.push_back("disk.dsk");
    ASSERT_EQ(run_in(dir, args).exit_code, 0);
    // The seed is the number of options, 1 for the first disk and 2 for the second, so a failure
    // can be repeated and the two runs differ. The distribution's mapping is left to the standard
    // library, so another library may give other steps.
    std::mt19937 random(static_cast<unsigned>(kind.size()));
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // These eight names fold to only five keys, A, B, C, DATA.BIN and Z, so taken names and names
    // that differ only in case come up often.
    const std::vector<std::string> names = {"a", "B", "c", "A", "b", "data.bin", "Data.Bin", "z"};
    std::map<std::string, Expected> model;
    int refused = 0;
    for (int step = 0; step < 36; ++step) {
      std::string name = names[static_cast<std::size_t>(below(static_cast<int>(names.size())))];
      // This iterator is used only while the command is being chosen; `apply` changes the map
      // later, and the iterator may no longer be valid after that.
      auto existing = model.find(folded(name));
      bool present = existing != model.end();
      Bytes before = read_file(dir.file("disk.dsk"));
      std::vector<std::string> command;
      // Set when the model alone proves that the command has to fail. The reverse isn't claimed: a
      // put may also be refused for lack of space, which the model doesn't track.
      bool must_refuse = false;
      // The model's side of the command, kept back until the program has succeeded, so that a
      // refused command leaves the model as unchanged as the image.
      std::function<void()> apply;
      switch (below(4)) {
        case 0: {
          // About one put in six is 500000 to 799999 bytes long, to make space run out; the others
          // are 0 to 19999 bytes, so an empty file is possible too.
          std::size_t length = below(6) == 0 ? 500000 + static_cast<std::size_t>(below(300000))
                                             : static_cast<std::size_t>(below(20000));
          Bytes data = pattern_bytes(length, static_cast<std::uint32_t>(step));
          write_file(dir.file("host"), data);
          bool replace = below(2) == 0;
          command = {"put", "--as", name, "disk.dsk", "host"};
          if (replace) command.insert(command.begin() + 1, "--replace");
          must_refuse = present && (!replace || existing->second.is_protected);
          // `data` is copied into the lambda because it goes out of scope at the end of this case,
          // before `apply` is called. The same holds for `to`, `hide` and `guard` below.
          apply = [&, data, name] { model.erase(folded(name)); model[folded(name)] = Expected{data}; };
          break;
        }
        case 1: {
          bool force = below(2) == 0;
          command = {"rm", "disk.dsk", name};
          if (force) command.insert(command.begin() + 1, "-f");
          must_refuse = !present || (existing->second.is_protected && !force);
          apply = [&, name] { model.erase(folded(name)); };
          break;
        }
        case 2: {
          std::string to = names[static_cast<std::size_t>(below(static_cast<int>(names.size())))];
          command = {"mv", "disk.dsk", name, to};
          // A rename that only changes case, such as a to A, folds to the same key and must be
          // allowed. Protection plays no part here: a protected file may be renamed.
          must_refuse = !present || (folded(to) != folded(name) && model.contains(folded(to)));
          apply = [&, name, to] {
            // A copy, taken before the erase: when both names fold to the same key, the erase
            // removes the very entry that is then put back. The flags move along with the data.
            Expected file = model[folded(name)];
            model.erase(folded(name));
            model[folded(to)] = file;
          };
          break;
        }
        default: {
          bool hide = below(2) == 0, guard = below(2) == 0;
          command = {"attr", hide ? "--hidden" : "--visible", guard ? "--protected" : "--unprotected",
                     "disk.dsk", name};
          // Protection doesn't stop `attr`, otherwise a protected file could not be unprotected
          // again.
          must_refuse = !present;
          apply = [&, name, hide, guard] {
            model[folded(name)].hidden = hide;
            model[folded(name)].is_protected = guard;
          };
          break;
        }
      }
      std::string line;
      for (const std::string& arg : command) line += arg + " ";
      ProgramRun run = run_in(dir, command);
      if (must_refuse) {
        EXPECT_EQ(run.exit_code, 1) << line << run.err;
      }
      if (run.exit_code == 0) {
        apply();
      } else {
        // Counts each refusal, including those for lack of space that `must_refuse` didn't
        // foresee.
        ++refused;
        EXPECT_EQ(run.exit_code, 1) << line << run.err;
        // An assertion that ends the test, because once the image has changed behind the model's
        // back, the later steps would only report follow-on errors.
        ASSERT_TRUE(read_file(dir.file("disk.dsk")) == before) << line << "was refused, yet the image changed";
      }
      FixtureImage image(read_file(dir.file("disk.dsk")));
      std::vector<std::string> faults = invariant_faults(image.disk());
      ASSERT_TRUE(faults.empty()) << line << faults.front();
      std::vector<FileInfo> files = find_files(image.disk(), "*");
      // The model counts hidden files too, so the pattern "*" is expected to find them. With equal
      // counts and each file found in the model, a lost or extra file shows at once.
      ASSERT_EQ(files.size(), model.size()) << line;
      for (const FileInfo& file : files) {
        std::span<const std::uint8_t> stored = trimmed_name(file.name);
        auto expected = model.find(folded(std::string(stored.begin(), stored.end())));
        ASSERT_NE(expected, model.end()) << line;
        EXPECT_EQ(file.hidden, expected->second.hidden) << line;
        EXPECT_EQ(file.is_protected, expected->second.is_protected) << line;
        // Only the length is compared at each step; the contents are read back once, after the
        // last step.
        EXPECT_EQ(file.length, expected->second.data.size()) << line;
      }
    }
    // Guards the test itself: if hardly any of the 36 steps were refused, the check that refusals
    // leave the image alone would prove little.
    EXPECT_GT(refused, 3);
    // Every file comes back whole through get at the end.
    std::filesystem::create_directory(dir.path() / "out");
    for (const auto& [name, expected] : model) {
      // `-f` is needed because each file is written to the same `out/file`, which exists from the
      // second one on.
      ProgramRun got = run_in(dir, {"get", "-f", "-o", "out/file", "disk.dsk", name});
      ASSERT_EQ(got.exit_code, 0) << name << got.err;
      EXPECT_TRUE(read_file(dir.file("out/file")) == expected.data) << name;
    }
  }
}

// Damaged images: noise in the directory, maps that claim every sector, chains that loop or
// leave the disk. No command crashes; a refused one leaves the image as it was; a put that
// completes gives its file back whole.
TEST(ChangeCommands, DamagedImagesAreChangedWhollyOrNotAtAll) {
  struct Case {
    const char* what;
    std::function<FixtureImage()> build;
  };
  const Case cases[] = {
      {"noise everywhere", [] { return FixtureImage(pattern_bytes(kImageSize, 77)); }},
      {"noise with a kind asking for 80 tracks",
       [] {
         FixtureImage image(pattern_bytes(kImageSize, 78));
         image.set_kind(200);
         return image;
       }},
      {"maps claiming every sector",
       [] {
         FixtureImage image;
         image.add_entry(0, kTypeCode, "ALL", 1560, 1000);
         // 0xFF sets all eight bits of each map byte, so this single entry claims every sector its
         // map can describe.
         std::ranges::fill(entry_map(image.slot(0)), std::uint8_t{0xFF});
         return image;
       }},
      {"a chain that loops and one that leaves the disk",
       [] {
         FixtureImage image;
         image.add_file(0, "LOOP", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
         // The last of LOOP's six sectors, track 4 sector 6, is linked back to the first, track 4
         // sector 1, so following the links never comes to an end.
         sector_bytes(image.disk(), 4, 6)[kLinkTrack] = 4;
         sector_bytes(image.disk(), 4, 6)[kLinkSector] = 1;
         image.add_file(1, "AWAY", pattern_bytes(3000, 2), FixtureImage::data_sectors(6, 6));
         // AWAY starts after LOOP's six sectors, at track 4 sector 7, so this is its second
         // sector: the chain breaks off after one good link.
         sector_bytes(image.disk(), 4, 8)[kLinkTrack] = 99;
         return image;
       }},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"put", "--as", "NEWFILE", "disk.dsk", "host"},
          std::vector<std::string>{"put", "--replace", "--as", "LOOP", "disk.dsk", "host"},
          std::vector<std::string>{"rm", "-f", "disk.dsk", "*"},
          std::vector<std::string>{"mv", "disk.dsk", "AWAY", "THERE"},
          std::vector<std::string>{"attr", "--hidden", "disk.dsk", "*"}}) {
      // The image is built again for each pair of damage and command, 4 times 5 runs in all, so
      // that no command works on what another has left.
      TempDir dir;
      c.build().save(dir.file("disk.dsk"));
      write_file(dir.file("host"), pattern_bytes(4000, 5));
      Bytes before = read_file(dir.file("disk.dsk"));
      ProgramRun run = run_in(dir, command);
      std::string what = std::string(c.what) + ": " + command[0] + " " + command[1];
      // Whether a damaged image is refused is left open, and any nonzero status will do; what
      // counts is that the image then has the same bytes as before.
      if (run.exit_code != 0) {
        EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << what << run.err;
        continue;
      }
      if (command[0] != "put") continue;
      // The name stands third from the end in both put commands, before the image and the host
      // file: NEWFILE in the first and LOOP in the second.
      ProgramRun got = run_in(dir, {"get", "-o", "back", "disk.dsk", command[command.size() - 3]});
      EXPECT_EQ(got.exit_code, 0) << what << got.err;
      EXPECT_TRUE(read_file(dir.file("back")) == pattern_bytes(4000, 5)) << what;
    }
  }
}

// Where the lock is a file beside the image (Windows), a file of that name that holds data is
// someone's own: it is neither used nor deleted, and the change is refused.
TEST(ChangeCommands, AFileNamedLikeTheLockIsKept) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "disk.dsk"}).exit_code, 0);
  write_file(dir.file("disk.dsk.lock"), std::string("my notes"));
  write_file(dir.file("host"), pattern_bytes(10, 1));
  ProgramRun run = run_in(dir, {"put", "disk.dsk", "host"});
  if (testing_windows_build()) {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("dskutil: disk.dsk: cannot lock the image"), std::string::npos) << run.err;
    // A plain `new` gives an image of zero bytes only, so this comparison shows that the refused
    // put wrote nothing into it.
    EXPECT_EQ(read_file(dir.file("disk.dsk")), Bytes(kImageSize, 0));
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  // Checked on both kinds of system: whether the put was refused or went through, the notes must
  // still be there unchanged.
  EXPECT_EQ(read_file(dir.file("disk.dsk.lock")), Bytes({'m', 'y', ' ', 'n', 'o', 't', 'e', 's'}));
}

}  // namespace
