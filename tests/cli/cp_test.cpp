// End-to-end tests of cp: files copied between images of any forms with every byte they keep,
// within one image under new names, between directories, and refusals that leave the
// destination as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fs/entry_fields.h"
#include "fs/file_info.h"
#include "fs/kept_file.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/kept_files.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// Every file of random disks, of every kind and with odd bytes in every field, copied to an
// image in other forms keeps its entry (but where it lies), its header and its data.
TEST(Cp, KeepsEveryByteOfEveryFileAcrossForms) {
  int seeds = testing_windows_build() ? 4 : 12;
  const char* forms[] = {"dest.mgt.gz", "dest.img", "dest.sad", "dest.edsk", "dest.dsk.zip"};
  for (int seed = 1; seed <= seeds; ++seed) {
    TempDir dir;
    FixtureImage source = random_filled_image(static_cast<std::uint32_t>(seed));
    if (list_files(source.disk(), false).empty()) continue;
    source.save(dir.file("src.dsk"));
    std::string dest = forms[seed % std::size(forms)];
    ASSERT_EQ(run_in(dir, {"new", "--dir-tracks", "39", dest}).exit_code, 0);
    write_file(dir.file("first"), pattern_bytes(100, 9));
    ASSERT_EQ(run_in(dir, {"put", "--as", "FIRST", dest, "first"}).exit_code, 0);
    ProgramRun run = run_in(dir, {"cp", "src.dsk", "*", dest});
    std::string what = "seed " + std::to_string(seed) + " " + dest;
    ASSERT_EQ(run.exit_code, 0) << what << "\n" << run.err;
    EXPECT_EQ(run.out + run.err, "") << what;
    std::vector<Kept> copied = kept_files(plain_bytes(dir, dest));
    ASSERT_FALSE(copied.empty()) << what;
    copied.erase(copied.begin());  // FIRST
    EXPECT_TRUE(copied == kept_files(source.bytes())) << what;
    ProgramRun check = run_in(dir, {"check", dest});
    EXPECT_EQ(check.exit_code, 0) << what << "\n" << check.out;
  }
}

// The friction that asked for cp: a BASIC program taken to another disk stays the program it
// was, its listing and its bytes the same.
TEST(Cp, BasicProgramStaysAProgramOnACompressedImage) {
  TempDir dir;
  ASSERT_EQ(run_in(dir, {"new", "a.dsk"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"new", "b.mgt.gz"}).exit_code, 0);
  write_file(dir.file("prog.bas"), std::string("10 PRINT \"HELLO\"\n20 GOTO 10\n"));
  ASSERT_EQ(run_in(dir, {"put", "--basic", "--autorun", "0", "--as", "PROG", "a.dsk", "prog.bas"})
                .exit_code,
            0);
  ASSERT_EQ(run_in(dir, {"attr", "--protected", "a.dsk", "PROG"}).exit_code, 0);
  ProgramRun copied = run_in(dir, {"cp", "a.dsk", "prog", "b.mgt.gz"});
  ASSERT_EQ(copied.exit_code, 0) << copied.err;
  ProgramRun from = run_in(dir, {"ls", "a.dsk"});
  ProgramRun to = run_in(dir, {"ls", "b.mgt.gz"});
  EXPECT_NE(to.out.find("PROG BASIC"), std::string::npos) << to.out;
  EXPECT_NE(to.out.find("23765  line 0 P"), std::string::npos) << to.out;
  EXPECT_EQ(to.out, from.out);
  EXPECT_EQ(run_in(dir, {"list", "b.mgt.gz", "PROG"}).out, run_in(dir, {"list", "a.dsk", "PROG"}).out);
  EXPECT_EQ(run_in(dir, {"cat", "b.mgt.gz", "PROG"}).out, run_in(dir, {"cat", "a.dsk", "PROG"}).out);
}

// -f replaces a file of the same name, in the room it frees; without -f, or over a protected
// file, nothing is copied.
TEST(Cp, ForceReplacesFilesOfTheSameName) {
  TempDir dir;
  FixtureImage source;
  source.store("GAME", pattern_bytes(5000, 1));
  source.store("DATA", pattern_bytes(300, 2));
  source.save(dir.file("src.dsk"));
  FixtureImage dest;
  dest.store("game", pattern_bytes(700000, 3));  // the copy fits only where this one was
  dest.store("KEEP", pattern_bytes(90000, 4));
  dest.save(dir.file("dest.dsk"));
  Bytes before = read_file(dir.file("dest.dsk"));

  ProgramRun refused = run_in(dir, {"cp", "src.dsk", "DATA", "GAME", "dest.dsk"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "dskutil: dest.dsk: GAME: a file of this name is on the disk; -f replaces it\n"
            "dskutil: dest.dsk: nothing is copied; the image is left as it was\n");
  EXPECT_TRUE(read_file(dir.file("dest.dsk")) == before);

  ProgramRun replaced = run_in(dir, {"cp", "-f", "src.dsk", "GAME", "DATA", "dest.dsk"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  json listing = json::parse(run_in(dir, {"ls", "--json", "dest.dsk"}).out);
  std::set<std::string> names;
  for (const json& file : listing["files"]) names.insert(file["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"GAME", "KEEP", "DATA"}));
  EXPECT_EQ(run_in(dir, {"cat", "dest.dsk", "GAME"}).out, run_in(dir, {"cat", "src.dsk", "GAME"}).out);

  ASSERT_EQ(run_in(dir, {"attr", "--protected", "dest.dsk", "KEEP"}).exit_code, 0);
  before = read_file(dir.file("dest.dsk"));
  ProgramRun guarded = run_in(dir, {"cp", "-f", "src.dsk", "DATA=KEEP", "dest.dsk"});
  EXPECT_EQ(guarded.exit_code, 1);
  EXPECT_NE(guarded.err.find("dest.dsk: KEEP: the file to be replaced is protected"),
            std::string::npos)
      << guarded.err;
  EXPECT_TRUE(read_file(dir.file("dest.dsk")) == before);
}

// Within one image a copy needs a new name: `cp IMAGE OLD NEW`, or NAME=NEW for each file;
// the image named twice, by one path or another, is the same image.
TEST(Cp, WithinOneImageTakesNewNames) {
  TempDir dir;
  FixtureImage image;
  image.store("ONE", pattern_bytes(1000, 1));
  image.store("TWO", pattern_bytes(2000, 2));
  image.save(dir.file("disk.dsk"));

  ProgramRun single = run_in(dir, {"cp", "disk.dsk", "one", "THREE"});
  ASSERT_EQ(single.exit_code, 0) << single.err;
  ProgramRun several = run_in(dir, {"cp", "disk.dsk", "ONE=UNO", "TWO=DOS", "disk.dsk"});
  ASSERT_EQ(several.exit_code, 0) << several.err;
  ProgramRun equals = run_in(dir, {"cp", "disk.dsk", "TWO", "T=2"});  // a new name holding '='
  ASSERT_EQ(equals.exit_code, 0) << equals.err;
  std::vector<Kept> files = kept_files(read_file(dir.file("disk.dsk")));
  ASSERT_EQ(files.size(), 6u);
  auto same_but_name = [](Kept copy, const Kept& original) {
    std::copy_n(original.entry.begin() + kEntryName, kEntryNameSize,
                copy.entry.begin() + kEntryName);
    return copy == original;
  };
  EXPECT_TRUE(same_but_name(files[2], files[0]));  // THREE
  EXPECT_TRUE(same_but_name(files[3], files[0]));  // UNO
  EXPECT_TRUE(same_but_name(files[4], files[1]));  // DOS
  EXPECT_TRUE(same_but_name(files[5], files[1]));  // T=2
  EXPECT_EQ(files[5].entry[kEntryName + 1], '=');
  EXPECT_EQ(std::string(files[2].entry.begin() + kEntryName,
                        files[2].entry.begin() + kEntryName + 5),
            "THREE");

  Bytes before = read_file(dir.file("disk.dsk"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string same = "copied within one image, a file needs a new name (NAME=NEW)";
  const Case cases[] = {
      {{"cp", "disk.dsk", "ONE", "disk.dsk"}, 1, "dskutil: disk.dsk: ONE: " + same + "\n"},
      {{"cp", "disk.dsk", "ONE", "./disk.dsk"}, 1, "dskutil: disk.dsk: ONE: " + same + "\n"},
      {{"cp", "disk.dsk", "ONE", "one"}, 1, "dskutil: disk.dsk: ONE: " + same + "\n"},
      {{"cp", "disk.dsk", "*", "DOS=X", "disk.dsk"}, 1,
       "dskutil: disk.dsk: ONE: " + same + "\ndskutil: disk.dsk: TWO: " + same +
           "\ndskutil: disk.dsk: THREE: " + same + "\ndskutil: disk.dsk: UNO: " + same +
           "\ndskutil: disk.dsk: DOS: " + same + "\ndskutil: disk.dsk: T=2: " + same + "\n"},
      {{"cp", "disk.dsk", "ONE", "TWO"}, 1,
       "dskutil: disk.dsk: TWO: a file of this name is on the disk; -f replaces it\n"
       "dskutil: disk.dsk: nothing is copied; the image is left as it was\n"},
      {{"cp", "disk.dsk", "T*=X", "disk.dsk"}, 1,
       "dskutil: disk.dsk: T*: matches 3 files; a new name is for one\n"},
      // A name with an image's ending, or a folder, is an image, and this one is missing.
      {{"cp", "disk.dsk", "ONE", "other.dsk"}, 1, "dskutil: other.dsk: cannot open: "},
      {{"cp", "disk.dsk", "ONE", "sub/x"}, 1, "dskutil: sub/x: cannot open: "},
      {{"cp", "disk.dsk", "ONE"}, 2, "dskutil: cp: "},
      {{"cp", "disk.dsk", "ONE=ELEVENBYTES", "disk.dsk"}, 2,
       "dskutil: cp: 'ELEVENBYTES': a name has at most 10 bytes\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_in(dir, c.args);
    std::string what = c.args[2] + " " + c.args.back();
    EXPECT_EQ(run.exit_code, c.status) << what << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_TRUE(read_file(dir.file("disk.dsk")) == before) << what;
  }
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"disk.dsk"}));
}

// Each refusal names every file that caused it and leaves the destination byte for byte.
TEST(Cp, RefusalsNameEveryFileAndLeaveTheDestinationAsItWas) {
  TempDir dir;
  FixtureImage source;
  source.add_file(0, "SMALL", pattern_bytes(100, 1), FixtureImage::data_sectors(1));
  source.add_file(1, "OTHER", pattern_bytes(200, 2), FixtureImage::data_sectors(1, 1));
  source.add_file(2, "BROKEN", pattern_bytes(3000, 3), FixtureImage::data_sectors(6, 2));
  source.add_file(3, "BROKEN2", pattern_bytes(3000, 4), FixtureImage::data_sectors(6, 8));
  source.add_file(4, "HUGE", pattern_bytes(700000, 5), FixtureImage::data_sectors(1373, 14));
  source.set_link(FixtureImage::data_sectors(6, 2)[2], {200, 30});
  source.set_link(FixtureImage::data_sectors(6, 8)[2], {200, 30});
  source.save(dir.file("src.dsk"));
  FixtureImage dest;
  dest.store("SMALL", pattern_bytes(10, 6));
  dest.store("OTHER", pattern_bytes(10, 7));
  dest.store("FILL", pattern_bytes(200000, 8));
  dest.save(dir.file("dest.dsk"));
  FixtureImage full;
  for (int i = 0; i < slot_count(full.disk()); ++i) full.store("F" + std::to_string(i), {});
  full.save(dir.file("full.dsk"));
  write_file(dir.file("short.dsk"), Bytes(1000, 0));

  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messages;  // each somewhere in standard error
  };
  const Case cases[] = {
      {{"cp", "src.dsk", "SMALL", "OTHER", "dest.dsk"}, 1,
       {"dest.dsk: SMALL: a file of this name is on the disk; -f replaces it\n",
        "dest.dsk: OTHER: a file of this name is on the disk; -f replaces it\n",
        "dest.dsk: nothing is copied; the image is left as it was\n"}},
      {{"cp", "src.dsk", "NONE", "SMALL=S2", "GONE", "dest.dsk"}, 1,
       {"src.dsk: NONE: no such file\n", "src.dsk: GONE: no such file\n"}},
      {{"cp", "src.dsk", "BROKEN*", "SMALL=S2", "dest.dsk"}, 1,
       {"src.dsk: BROKEN: the link after track 4 sector 5 names no sector (track 200 sector 30); "
        "the chain has 3 sectors where the length needs 6; it is not copied\n",
        "src.dsk: BROKEN2: the link after track 5 sector 1 names no sector (track 200 sector 30); "
        "the chain has 3 sectors where the length needs 6; it is not copied\n"}},
      {{"cp", "src.dsk", "HUGE", "SMALL=S2", "dest.dsk"}, 1,
       {"dest.dsk: HUGE: no room on the disk for its 700000 bytes\n"}},
      {{"cp", "src.dsk", "SMALL=X", "OTHER=x", "dest.dsk"}, 1,
       {"dest.dsk: x: two files would be copied to this name: SMALL and OTHER\n"}},
      {{"cp", "src.dsk", "SMALL", "OTHER", "full.dsk"}, 1,
       {"full.dsk: SMALL: the directory is full\n", "full.dsk: OTHER: the directory is full\n"}},
      {{"cp", "src.dsk", "SMALL", "short.dsk"}, 1, {"short.dsk: not a disk image: 1000 bytes"}},
      {{"cp", "short.dsk", "SMALL", "dest.dsk"}, 1, {"short.dsk: not a disk image: 1000 bytes"}},
      {{"cp", "--frob", "src.dsk", "SMALL", "dest.dsk"}, 2, {"dskutil: cp: "}},
      {{"cp", "src.dsk", "A\\x4", "dest.dsk"}, 2, {"dskutil: cp: 'A\\x4': a backslash"}},
  };
  for (const Case& c : cases) {
    std::map<std::string, Bytes> before;
    for (const std::string& name : names_in(dir)) before[name] = read_file(dir.file(name));
    ProgramRun run = run_in(dir, c.args);
    std::string what = c.args[2] + " " + c.args.back();
    EXPECT_EQ(run.exit_code, c.status) << what << "\n" << run.err;
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(read_file(dir.file(name)) == bytes) << what << ": " << name;
    EXPECT_EQ(names_in(dir).size(), before.size()) << what;
  }
}

// A copy in the first slot leaves the disk's own bytes there as they were: the files as they
// keep themselves without those bytes.
std::vector<Kept> but_disk_area(std::vector<Kept> files) {
  for (Kept& file : files)
    for (std::size_t at = 0; at < kEntrySize; ++at)
      if (is_disk_area_byte(at)) file.entry[at] = 0;
  return files;
}

// A directory numbered 1 in the first free slot, if there is one, at the top level; with `fill`
// the first of this computer's files at the top level is moved into it.
void add_directory_with_number_one(FixtureImage& image, const std::string& name, bool fill) {
  std::optional<int> free;
  std::optional<int> native;
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    DirectoryEntry slot = image.slot(index);
    if (slot[kEntryStatus] == 0) {
      if (!free && index > 0) free = index;
    } else if (!native && (slot[kEntryStatus] & 0x3F) >= 16 && (slot[kEntryStatus] & 0x3F) != 21) {
      native = index;
    }
  }
  if (!free) return;
  add_directory_entry(image, *free, name, 1, 0);
  if (fill && native) image.slot(*native)[kEntryParentDirectory] = 1;
}

// Over random images on both sides: cp of every file either copies each with all it keeps or
// refuses with the image byte for byte. Done again, every file is refused by name; with -f
// each replaces its copy, or nothing changes.
TEST(Cp, EitherCopiesEveryFileOrChangesNothing) {
  int seeds = testing_windows_build() ? 6 : 16;
  int copied_whole = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    TempDir dir;
    FixtureImage source = random_filled_image(static_cast<std::uint32_t>(seed));
    if (list_files(source.disk(), false).empty()) continue;
    FixtureImage dest = random_filled_image(static_cast<std::uint32_t>(seed + 1000));
    // A directory holding the first of this computer's files in the source, and in the
    // destination another with its number, which a copy's byte 254 must not lead into.
    add_directory_with_number_one(source, "TREE", true);
    add_directory_with_number_one(dest, "BOX", false);
    source.save(dir.file("src.dsk"));
    dest.save(dir.file("dest.dsk"));
    std::vector<Kept> sources = but_disk_area(kept_files(source.bytes()));
    auto expect_copied_or_unchanged = [&](const std::vector<std::string>& args,
                                          const std::string& what) {
      Bytes before = read_file(dir.file("dest.dsk"));
      ProgramRun run = run_in(dir, args);
      Bytes after = read_file(dir.file("dest.dsk"));
      if (run.exit_code != 0) {
        EXPECT_EQ(run.exit_code, 1) << what << "\n" << run.err;
        EXPECT_TRUE(after == before) << what;
        EXPECT_NE(run.err, "") << what;
        return false;
      }
      std::vector<Kept> copied = but_disk_area(kept_files(after));
      for (const Kept& file : sources)
        EXPECT_NE(std::find(copied.begin(), copied.end(), file), copied.end()) << what;
      EXPECT_EQ(run_in(dir, {"check", "dest.dsk"}).exit_code,
                run_in(dir, {"check", "src.dsk"}).exit_code)
          << what;
      // Each file where it was in the source, its directories with it.
      std::set<std::string> copied_paths;
      // Each listing is held while its files are walked: the loop would outlive a temporary.
      json dest_listing = json::parse(run_in(dir, {"ls", "--json", "dest.dsk"}).out);
      json source_listing = json::parse(run_in(dir, {"ls", "--json", "src.dsk"}).out);
      for (const json& file : dest_listing["files"]) copied_paths.insert(file["path"].get<std::string>());
      for (const json& file : source_listing["files"])
        EXPECT_TRUE(copied_paths.contains(file["path"].get<std::string>()))
            << what << ": " << file["path"];
      return true;
    };
    std::string what = "seed " + std::to_string(seed);
    if (!expect_copied_or_unchanged({"cp", "src.dsk", "*", "dest.dsk"}, what)) continue;
    ++copied_whole;
    Bytes before = read_file(dir.file("dest.dsk"));
    ProgramRun again = run_in(dir, {"cp", "src.dsk", "*", "dest.dsk"});
    EXPECT_EQ(again.exit_code, 1) << what;
    EXPECT_TRUE(read_file(dir.file("dest.dsk")) == before) << what;
    json listing = json::parse(run_in(dir, {"ls", "--json", "src.dsk"}).out);
    for (const json& file : listing["files"]) {
      if (!file["directory"].is_null()) continue;  // inside a directory not copied again
      std::string why = file["type"] == 21 ? ": a directory of this name is on the disk; -f replaces files only\n"
                                              : ": a file of this name is on the disk; -f replaces it\n";
      EXPECT_NE(again.err.find("dest.dsk: " + file["name"].get<std::string>() + why),
                std::string::npos)
          << what << ": " << file["name"] << "\n" << again.err;
    }
    expect_copied_or_unchanged({"cp", "-f", "src.dsk", "*", "dest.dsk"}, what + " -f");
  }
  EXPECT_GT(copied_whole, 0);
}

// The one in-use entry a path names in an image, as its 256 bytes.
EntryBytes entry_at(const Bytes& bytes, const std::string& path) {
  FixtureImage image(bytes);
  std::vector<FileInfo> files = find_files(image.disk(), path);
  EntryBytes entry{};
  if (files.size() != 1) {
    ADD_FAILURE() << path << ": " << files.size() << " entries";
    return entry;
  }
  std::ranges::copy(image.slot(files[0].index), entry.begin());
  return entry;
}

// An entry's bytes but where it lies: its own number (250), the directory holding it (254),
// its first sector, sector count and map, and the disk's own bytes in the first slot.
EntryBytes but_place(const std::string& image_name, const Bytes& bytes, const std::string& path) {
  FixtureImage image(bytes);
  std::vector<FileInfo> files = find_files(image.disk(), path);
  if (files.size() != 1) {
    ADD_FAILURE() << image_name << ": " << path << ": " << files.size() << " entries";
    return {};
  }
  std::optional<KeptFile> kept = read_kept_file(image.disk(), files[0].index);
  if (!kept) return {};
  for (std::size_t at = 0; at < kEntrySize; ++at)
    if (is_disk_area_byte(at)) kept->entry[at] = 0;
  return kept->entry;
}

// Files and whole directories copied out of a subdirectory, into one, and onto a disk where
// the source's directory number names another directory: each lands where it was sent, with
// byte 254 saying so, and the disk checks clean.
TEST(Cp, CopiesFilesAndTreesBetweenDirectories) {
  TempDir dir;
  subdirectory_image(true).save(dir.file("dir.mgt"));
  write_file(dir.file("note"), std::string("a note"));
  ASSERT_EQ(run_in(dir, {"mkdir", "dir.mgt", "subdir/deeper"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"put", "--dir", "subdir/deeper", "dir.mgt", "note"}).exit_code, 0);
  Bytes source = read_file(dir.file("dir.mgt"));
  ASSERT_EQ(run_in(dir, {"new", "plain.mgt"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"new", "other.mgt"}).exit_code, 0);
  ASSERT_EQ(run_in(dir, {"mkdir", "other.mgt", "box"}).exit_code, 0);  // number 1, as subdir's
  auto cat = [&](const std::string& image, const std::string& name) {
    ProgramRun run = run_in(dir, {"cat", image, name});
    EXPECT_EQ(run.exit_code, 0) << image << " " << name << "\n" << run.err;
    return run.out;
  };
  auto expect_clean = [&](const std::string& image) {
    ProgramRun run = run_in(dir, {"check", image});
    EXPECT_EQ(run.exit_code, 0) << image << "\n" << run.out << run.err;
  };

  // Out of the directory: at the top level, byte 254 0, even where number 1 is a directory.
  for (const std::string image : {"plain.mgt", "other.mgt"}) {
    ProgramRun run = run_in(dir, {"cp", "dir.mgt", "SUBDIR/c*", image});
    ASSERT_EQ(run.exit_code, 0) << image << "\n" << run.err;
    Bytes bytes = read_file(dir.file(image));
    EXPECT_EQ(entry_at(bytes, "code")[kEntryParentDirectory], 0) << image;
    EXPECT_TRUE(find_files(FixtureImage(bytes).disk(), "box/code").empty()) << image;
    EXPECT_TRUE(but_place(image, bytes, "code") == but_place("dir.mgt", source, "subdir/code"));
    EXPECT_EQ(cat(image, "code"), "hello");
    expect_clean(image);
  }

  // Into a directory, by --dir or NAME=DIR/NEW.
  ProgramRun run = run_in(dir, {"cp", "--dir", "box", "dir.mgt", "subdir/code", "other.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = run_in(dir, {"cp", "dir.mgt", "subdir/deeper/note=box/again", "other.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Bytes other = read_file(dir.file("other.mgt"));
  EXPECT_EQ(entry_at(other, "box/code")[kEntryParentDirectory], 1);
  EXPECT_EQ(cat("other.mgt", "box/code"), "hello");
  EXPECT_EQ(cat("other.mgt", "box/again"), "a note");
  expect_clean("other.mgt");

  // A whole tree, into the top level and into box: new numbers, the lowest free, and every
  // other byte of each entry kept, the DIR entry's 232 to 235 among them.
  run = run_in(dir, {"cp", "--dir", "box", "dir.mgt", "subdir", "other.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = run_in(dir, {"cp", "dir.mgt", "subdir", "other.mgt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  other = read_file(dir.file("other.mgt"));
  expect_clean("other.mgt");
  struct Placed {
    std::string path;
    int number;  // byte 250 of a directory
    int parent;  // byte 254
  };
  for (const Placed& placed : {Placed{"box/subdir", 2, 1}, Placed{"box/subdir/deeper", 3, 2},
                               Placed{"subdir", 4, 0}, Placed{"subdir/deeper", 5, 4}}) {
    EntryBytes entry = entry_at(other, placed.path);
    EXPECT_EQ(entry[kEntryDirectoryNumber], placed.number) << placed.path;
    EXPECT_EQ(entry[kEntryParentDirectory], placed.parent) << placed.path;
  }
  EXPECT_EQ(entry_at(other, "subdir")[kEntryBdosMark], 0x21);
  for (const std::string prefix : {"", "box/"})
    for (const std::string path : {"subdir", "subdir/code", "subdir/deeper", "subdir/deeper/note"})
      EXPECT_TRUE(but_place("other.mgt", other, prefix + path) == but_place("dir.mgt", source, path))
          << prefix + path;
  EXPECT_EQ(entry_at(other, "box/subdir/deeper/note")[kEntryParentDirectory], 3);
  EXPECT_EQ(cat("other.mgt", "box/subdir/deeper/note"), "a note");
  EXPECT_EQ(cat("other.mgt", "subdir/code"), "hello");
  EXPECT_EQ(run_in(dir, {"ls", "other.mgt"}).out, run_in(dir, {"ls", "other.mgt"}).out);

  // A plain copy onto a SAMDOS disk keeps every byte; a directory cannot go there.
  ASSERT_EQ(run_in(dir, {"new", "--samdos", "sam.dsk"}).exit_code, 0);
  run = run_in(dir, {"cp", "other.mgt", "code", "sam.dsk"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(but_place("sam.dsk", read_file(dir.file("sam.dsk")), "code") ==
              but_place("other.mgt", other, "code"));
  EXPECT_EQ(entry_at(read_file(dir.file("sam.dsk")), "code")[kEntryParentDirectory], 0);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messages;  // each somewhere in standard error
  };
  const std::string samdos = "the disk is one that only SAMDOS reads";
  const Case cases[] = {
      {{"cp", "--dir", "box", "dir.mgt", "subdir/code", "sam.dsk"}, 1,
       {"sam.dsk: box: " + samdos}},
      {{"cp", "dir.mgt", "subdir/code", "subdir", "sam.dsk"}, 1,
       {"sam.dsk: subdir: a directory cannot be copied here: " + samdos}},
      {{"cp", "-f", "dir.mgt", "subdir", "subdir/code=box", "other.mgt"}, 1,
       {"other.mgt: subdir: a directory of this name is on the disk; -f replaces files only\n",
        "other.mgt: box: a directory of this name is on the disk; -f replaces files only\n"}},
      {{"cp", "-f", "dir.mgt", "subdir=code", "other.mgt"}, 1,
       {"other.mgt: code: a file of this name is on the disk; a directory does not replace it\n"}},
      {{"cp", "dir.mgt", "subdir/code", "other.mgt"}, 1,
       {"other.mgt: code: a file of this name is on the disk; -f replaces it\n"}},
      {{"cp", "--dir", "box", "dir.mgt", "subdir/code", "other.mgt"}, 1,
       {"other.mgt: code: a file of this name is in that directory; -f replaces it\n"}},
      {{"cp", "--dir", "nowhere", "dir.mgt", "subdir/code", "other.mgt"}, 1,
       {"other.mgt: nowhere: no such directory\n"}},
      {{"cp", "dir.mgt", "code", "subdir/none", "other.mgt"}, 1,
       {"dir.mgt: code: no such file; did you mean 'subdir/code'?\n",
        "dir.mgt: subdir/none: no such file\n"}},
      {{"cp", "--dir", "box", "dir.mgt", "subdir/code=box/x", "other.mgt"}, 2,
       {"'subdir/code=box/x': give the directory in --dir or in NAME=DIR/NEW, not both"}},
  };
  for (const Case& c : cases) {
    std::map<std::string, Bytes> before;
    for (const std::string& name : names_in(dir)) before[name] = read_file(dir.file(name));
    run = run_in(dir, c.args);
    std::string what = c.args[c.args.size() - 2] + " " + c.args.back();
    EXPECT_EQ(run.exit_code, c.status) << what << "\n" << run.err;
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << what << "\n" << run.err;
    for (const auto& [name, bytes] : before)
      EXPECT_TRUE(read_file(dir.file(name)) == bytes) << what << ": " << name;
  }
}

}  // namespace
