// The commands over a whole collection (find, grep, dupes, diff, catalog), a theme across them:
// a set of generated images, walked with -r, with planted copies (by cp, renamed, a whole disk
// in another form), a disk changed by one byte and a disk that holds another, for which each
// command must give exactly the planted answers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/digests.h"
#include "fs/basic_file.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "fs/names.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

constexpr int kImages = 100;
constexpr int kFilesEach = 5;

std::string number_text(int n) {
  std::string digits = std::to_string(n);
  return std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
}

// Where an image of the set lies: its first half in set/a, the rest in set/b/deep.
std::string image_path(int n) {
  return (n < kImages / 2 ? "set/a/disk-" : "set/b/deep/disk-") + number_text(n) + ".dsk";
}

DosName name_of(const std::string& text) { return *padded_name(text); }

// Image n: kFilesEach CODE files of content no other file has (F<n>_<k>), every fifth image a
// directory SUB holding one more, every third a BASIC program whose REM says its number.
FixtureImage set_image(int n) {
  FixtureImage image;
  if (n % 2 == 1) {
    EXPECT_TRUE(make_new_disk(image.disk(), {.samdos = true}));
  } else {
    EXPECT_TRUE(make_new_disk(image.disk(), {.label = std::vector<std::uint8_t>{'S', 'E', 'T'}}));
  }
  for (int k = 0; k < kFilesEach; ++k) {
    StoreOptions options;
    if (k == 1) options.date = FileDate{2000 + n % 20, 1 + k, 1 + n % 28, 12, 30};
    Bytes data = pattern_bytes(300 + static_cast<std::size_t>((n * 7 + k * 131) % 4000),
                               static_cast<std::uint32_t>(n * 100 + k + 1));
    EXPECT_TRUE(store_file(image.disk(), name_of("F" + std::to_string(n) + "_" + std::to_string(k)),
                           data, options));
  }
  if (n % 10 == 0) {
    Result<int> sub = make_directory(image.disk(), name_of("SUB"), -1);
    EXPECT_TRUE(sub);
    StoreOptions inside;
    inside.directory = *sub;
    EXPECT_TRUE(store_file(image.disk(), name_of("IN" + std::to_string(n)),
                           pattern_bytes(777, static_cast<std::uint32_t>(90000 + n)), inside));
  }
  if (n % 3 == 0) {
    Bytes line = BasicBody().keyword("REM").text("<<" + std::to_string(n) + ">> the set").bytes();
    EXPECT_TRUE(store_basic_program(image.disk(), name_of("PROG"),
                                    basic_program({{10, line}}), {}));
  }
  return image;
}

class Collection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::filesystem::create_directories(dir_->path() / "set/a");
    std::filesystem::create_directories(dir_->path() / "set/b/deep");
    for (int n = 0; n < kImages; ++n) set_image(n).save(file(image_path(n)));
    write_file(file("set/a/notes.txt"), std::string("not an image"));

    // Disk 30 again, with one byte of F30_3 changed.
    FixtureImage changed = set_image(30);
    std::vector<FileInfo> found = find_files(changed.disk(), "F30_3");
    ASSERT_EQ(found.size(), 1u);
    DirectoryEntry entry = changed.slot(found[0].index);
    changed.sector_data({entry_first_track(entry), entry_first_sector_number(entry)})[kHeaderSize + 40] ^= 0x10;
    changed.save(file("set/b/changed.dsk"));

    // As a user plants them: a copy with cp, a renamed copy, a disk that holds another and a
    // whole disk in another form.
    run({"cp", image_path(5), "F5_1", image_path(17)});
    run({"cp", image_path(8), "F8_2=RENAMED", image_path(90)});
    run({"new", "set/b/bigger.dsk"});
    run({"cp", image_path(50), "*", "set/b/bigger.dsk"});
    write_file(file("extra.bin"), pattern_bytes(1234, 424242));
    run({"put", "--as", "EXTRA", "set/b/bigger.dsk", "extra.bin"});
    run({"convert", image_path(60), "set/b/copy60.dsk.gz"});
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string file(const std::string& relative) { return dir_->file(relative); }
  static ProgramRun run(const std::vector<std::string>& args, const std::string& input = "") {
    ProgramRun ran = run_command(args, input, dir_->path().string());
    EXPECT_TRUE(ran.exit_code == 0 || args[0] == "find" || args[0] == "grep" || args[0] == "diff")
        << args[0] << ": " << ran.err;
    return ran;
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // dupes' text as groups: each the set of its IMAGE: PATH lines.
  static std::set<std::set<std::string>> groups(const std::string& text) {
    std::set<std::set<std::string>> out;
    std::set<std::string> group;
    for (const std::string& line : lines(text)) {
      if (line.empty()) {
        if (!group.empty()) out.insert(group);
        group.clear();
      } else if (line.find(" files of ") == std::string::npos) {
        group.insert(line);
      }
    }
    if (!group.empty()) out.insert(group);
    return out;
  }
  static TempDir* dir_;
};
TempDir* Collection::dir_ = nullptr;

TEST_F(Collection, find_gives_each_planted_file_and_exits_as_grep) {
  ProgramRun copies = run({"find", "--name", "f5_1", "-r", "set"});
  EXPECT_EQ(copies.exit_code, 0);
  EXPECT_EQ(copies.out, image_path(5) + ": F5_1\n" + image_path(17) + ": F5_1\n");
  EXPECT_EQ(copies.err, "");

  ProgramRun renamed = run({"find", "--name", "RENAM*", "-r", "set"});
  EXPECT_EQ(renamed.out, image_path(90) + ": RENAMED\n");

  // Inside directories, by name and by path; directories themselves by type.
  ProgramRun inside = run({"find", "--name", "IN*", "-r", "set"});
  // Ten images, and the copies of disks 30, 50 and 60.
  EXPECT_EQ(lines(inside.out).size(), 13u);
  EXPECT_EQ(run({"find", "--name", "SUB/IN10", "-r", "set"}).out, image_path(10) + ": SUB/IN10\n");
  EXPECT_EQ(run({"find", "--type", "dir", image_path(10)}).out, image_path(10) + ": SUB/\n");

  ProgramRun none = run({"find", "--name", "NOPE", "-r", "set"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.out, "");

  ProgramRun wrong = run({"find", "--larger", "many", "--type", "nothing", "set"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("--larger: 'many'"), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find("--type: 'nothing'"), std::string::npos) << wrong.err;
}

TEST_F(Collection, find_tests_sizes_dates_and_reads_paths_from_standard_input) {
  // Disk 3's F3_1 is dated 2003-02-04 12:30.
  ProgramRun dated = run({"find", "--name", "F3_*", "--newer", "2003-02-04", "--older",
                          "2003-02-04T12:31", image_path(3)});
  EXPECT_EQ(dated.out, image_path(3) + ": F3_1\n");
  ProgramRun sized = run({"find", "--name", "IN*", "--larger", "776", "--smaller", "778", "-"},
                         image_path(20) + "\n" + image_path(21) + "\n");
  EXPECT_EQ(sized.out, image_path(20) + ": SUB/IN20\n");
  ProgramRun found = run({"find", "--json", "--name", "PROG", image_path(3)});
  json object = json::parse(found.out);
  EXPECT_EQ(object["image"], image_path(3));
  EXPECT_EQ(object["file"]["type_name"], "BASIC");
}

TEST_F(Collection, grep_finds_the_listing_line_the_text_and_the_bytes) {
  ProgramRun line = run({"grep", "<<12>>", "-r", "set"});
  EXPECT_EQ(line.exit_code, 0);
  EXPECT_EQ(line.out, image_path(12) + ": PROG: 10 REM <<12>> the set\n");
  ProgramRun folded = run({"grep", "-i", "-l", "<<12>> THE SET", image_path(12)});
  EXPECT_EQ(folded.out, image_path(12) + ": PROG\n");
  EXPECT_EQ(run({"grep", "<<12>>", image_path(13)}).exit_code, 1);

  // Bytes of one file's data, found where they stand in it and in its copies.
  Bytes data = pattern_bytes(300 + (5 * 7 + 1 * 131) % 4000, 5 * 100 + 1 + 1);
  std::string hex;
  for (std::size_t i = 100; i < 108; ++i) hex += digest_hex(std::span(&data[i], 1));
  ProgramRun bytes = run({"grep", "--bytes", hex, "-r", "set"});
  EXPECT_EQ(bytes.out, image_path(5) + ": F5_1: offset 100\n" + image_path(17) + ": F5_1: offset 100\n");
}

TEST_F(Collection, dupes_gives_exactly_the_planted_groups) {
  ProgramRun found = run({"dupes", "-r", "set"});
  EXPECT_EQ(found.exit_code, 0);
  EXPECT_EQ(found.err, "");
  std::set<std::set<std::string>> expected = {
      {image_path(5) + ": F5_1", image_path(17) + ": F5_1"},    // cp
      {image_path(8) + ": F8_2", image_path(90) + ": RENAMED"},  // cp NAME=NEW
  };
  // Every file of disk 30 but the changed one; every file of disk 50 on the disk that holds it;
  // every file of disk 60 in its copy (its directory's file too, but not the directory).
  for (int k = 0; k < kFilesEach; ++k) {
    std::string name = "F" + std::to_string(30) + "_" + std::to_string(k);
    if (k != 3) expected.insert({image_path(30) + ": " + name, "set/b/changed.dsk: " + name});
    name = "F50_" + std::to_string(k);
    expected.insert({image_path(50) + ": " + name, "set/b/bigger.dsk: " + name});
    name = "F60_" + std::to_string(k);
    expected.insert({image_path(60) + ": " + name, "set/b/copy60.dsk.gz: " + name});
  }
  expected.insert({image_path(30) + ": PROG", "set/b/changed.dsk: PROG"});
  expected.insert({image_path(30) + ": SUB/IN30", "set/b/changed.dsk: SUB/IN30"});
  expected.insert({image_path(50) + ": SUB/IN50", "set/b/bigger.dsk: SUB/IN50"});
  expected.insert({image_path(60) + ": SUB/IN60", "set/b/copy60.dsk.gz: SUB/IN60"});
  expected.insert({image_path(60) + ": PROG", "set/b/copy60.dsk.gz: PROG"});
  EXPECT_EQ(groups(found.out), expected) << found.out;

  // The JSON says the same groups, with the SHA-1 of their content.
  ProgramRun as_json = run({"dupes", "--json", "-r", "set"});
  std::vector<std::string> objects = lines(as_json.out);
  EXPECT_EQ(objects.size(), expected.size());
  Bytes f5 = pattern_bytes(300 + (5 * 7 + 1 * 131) % 4000, 5 * 100 + 1 + 1);
  bool seen = false;
  for (const std::string& line : objects) {
    json group = json::parse(line);
    if (group["files"][0]["file"]["name"] != "F5_1") continue;
    seen = true;
    EXPECT_EQ(group["sha1"], digest_hex(sha1(f5)));
    EXPECT_EQ(group["length"], f5.size());
  }
  EXPECT_TRUE(seen);
}

TEST_F(Collection, dupes_of_disks_names_the_copy_and_the_disk_within_another) {
  ProgramRun found = run({"dupes", "--disks", "-r", "set"});
  EXPECT_EQ(found.exit_code, 0);
  // In the order of the walk: set/b/copy60.dsk.gz before set/b/deep.
  EXPECT_EQ(found.out, "2 disks with the same 8 files:\nset/b/copy60.dsk.gz\n" + image_path(60) +
                           "\n\n" + image_path(50) +
                           ": all its 7 files are on set/b/bigger.dsk (of its 8)\n");
}

TEST_F(Collection, diff_says_what_differs_and_exits_as_diff) {
  ProgramRun changed = run({"diff", image_path(30), "set/b/changed.dsk"});
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_EQ(changed.out, "F30_3: content differs from byte 40\n");
  ProgramRun same = run({"diff", image_path(60), "set/b/copy60.dsk.gz"});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(same.out, "");
  ProgramRun bigger = run({"diff", "--json", image_path(50), "set/b/bigger.dsk"});
  EXPECT_EQ(bigger.exit_code, 1);
  json only = json::parse(bigger.out);
  EXPECT_EQ(only["path"], "EXTRA");
  EXPECT_EQ(only["only_in"], "b");
  ProgramRun missing = run({"diff", image_path(1), "set/missing.dsk"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("set/missing.dsk"), std::string::npos);
}

TEST_F(Collection, catalog_csv_has_a_row_for_every_file_with_its_digests) {
  ProgramRun listed = run({"catalog", "--csv", "-", "-r", "set"});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  std::vector<std::string> rows = lines(listed.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "image,member,path,type,type_name,length,start,execute,autorun,hidden,"
                     "protected,date,md5,sha1");
  std::size_t files = 0;
  for (int n = 0; n < kImages; ++n)
    files += kFilesEach + (n % 10 == 0 ? 2 : 0) + (n % 3 == 0 ? 1 : 0);
  // F5_1 on disk 17, RENAMED on disk 90, and the files of changed.dsk, bigger.dsk and
  // copy60.dsk.gz.
  files += 1 + 1 + 8 + 8 + 8;
  EXPECT_EQ(rows.size(), 1 + files);
  Bytes f5 = pattern_bytes(300 + (5 * 7 + 1 * 131) % 4000, 5 * 100 + 1 + 1);
  std::string row = image_path(17) + ",,F5_1,19,CODE," + std::to_string(f5.size()) + ",32768,,,false,false,2005-02-06T12:30," +
                    digest_hex(md5(f5)) + "," + digest_hex(sha1(f5));
  EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
}

// Command lines that cannot be carried out: exit status 2 and the fault in the program's words.
TEST(CollectionCommandLine, faults_are_usage_errors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"grep"}, "dskutil: grep: give a PATTERN to search for, or --bytes HEX\n"},
      {{"grep", "--bytes", "C3"}, "dskutil: grep: give the images to search\n"},
      {{"grep", "--bytes", "C3 0", "a.dsk"}, "dskutil: grep: --bytes: 'C3 0' is not bytes in hex (two digits a byte, spaces between them allowed)\n"},
      {{"grep", "-i", "--bytes", "C3", "a.dsk"}, "dskutil: grep: -i folds letters of text; --bytes are bytes\n"},
      {{"find", "--newer", "yesterday", "a.dsk"}, "dskutil: find: --newer: 'yesterday' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM)\n"},
      {{"catalog", "a.dsk"}, "dskutil: catalog: give --csv FILE or --html DIR (or both)\n"},
      {{"diff", "a.dsk"}, ""},
  };
  for (const auto& [args, error] : cases) {
    ProgramRun run = run_command(args);
    EXPECT_EQ(run.exit_code, 2) << args[0];
    EXPECT_EQ(run.out, "");
    if (!error.empty()) {
      EXPECT_EQ(run.err, error + "Try 'dskutil help " + args[0] + "'.\n");
    }
  }
}

// Walking: only image files, no link followed, a folder that cannot be read named.
TEST(CollectionWalk, takes_image_names_only_and_no_link) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "top/inner");
  FixtureImage one;
  one.store("ONE", pattern_bytes(10, 1));
  one.save(dir.file("top/b.mgt"));
  one.save(dir.file("top/inner/a.dsk"));
  write_file(dir.file("top/readme"), std::string("text"));
  write_file(dir.file("top/image.bin"), one.bytes());
  if (!testing_windows_build())
    std::filesystem::create_directory_symlink(dir.path() / "top", dir.path() / "top/loop");
  ProgramRun found = run_command({"find", "-r", "top"}, "", dir.path().string());
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, "top/b.mgt: ONE\ntop/inner/a.dsk: ONE\n");
  // A folder named without -r is no image.
  ProgramRun flat = run_command({"find", "top"}, "", dir.path().string());
  EXPECT_EQ(flat.exit_code, 2);
  EXPECT_NE(flat.err.find("top"), std::string::npos);
}

// An image that cannot be read is reported in its place and makes the status 2, as grep's.
TEST(CollectionWalk, an_unreadable_image_is_trouble_whatever_matched) {
  TempDir dir;
  FixtureImage one;
  one.store("ONE", pattern_bytes(10, 1));
  one.save(dir.file("good.dsk"));
  write_file(dir.file("bad.dsk"), pattern_bytes(1000, 2));
  ProgramRun found = run_command({"find", "--name", "ONE", "good.dsk", "bad.dsk"}, "", dir.path().string());
  EXPECT_EQ(found.exit_code, 2);
  EXPECT_EQ(found.out, "good.dsk: ONE\n");
  EXPECT_NE(found.err.find("dskutil: bad.dsk: "), std::string::npos) << found.err;
}

}  // namespace
