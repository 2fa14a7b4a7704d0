// The cores of the collection commands over images built in memory: what find, grep, dupes,
// diff and catalog decide, without a host file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <set>
#include <sstream>

#include "commands/catalog.h"
#include "commands/collection.h"
#include "commands/diff.h"
#include "commands/dupes.h"
#include "commands/find.h"
#include "commands/grep.h"
#include "content/digests.h"
#include "content/png_image.h"
#include "content/screen_pixels.h"
#include "fs/basic_file.h"
#include "fs/file_changes.h"
#include "fs/file_info.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/screen_fixture.h"

namespace {

using nlohmann::json;

// Builds small disk images in memory, runs the collection commands on them and checks what they
// print. A test stores its files first, turns options into a request where the command has one,
// then runs the command on the image's disk with the ShownImage that names it in the output. Files
// are reported in the order they were stored, so moving a store call can change the expected text.
// JSON output is parsed and checked by field, and the site catalogue writes into a sink that keeps
// its files for inspection.
DosName name_of(const std::string& text) { return *padded_name(text); }

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Path and label are the same text, so a report names the image exactly as given here.
ShownImage shown(const std::string& path) { return {path, path, nullptr}; }

// Three options are wrong at once, and the one failure has to name them all. A front end can put
// its own field name in called: larger is reported as "Larger than", while the other two keep
// their command line names.
TEST(FindRequest, names_every_fault_by_the_front_ends_field) {
  FindOptions options;
  options.larger = "12Q";
  options.newer = "2025-13-01";
  options.type = "floppy";
  options.called.larger = "Larger than";
  Result<FindRequest> request = find_request(options);
  ASSERT_FALSE(request);
  std::string message = request.failure().message;
  // Two line breaks for three faults: one fault a line, with none after the last.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2) << message;
  EXPECT_NE(message.find("Larger than: '12Q'"), std::string::npos) << message;
  EXPECT_NE(message.find("--newer: '2025-13-01'"), std::string::npos) << message;
  EXPECT_NE(message.find("--type: 'floppy'"), std::string::npos) << message;
}

// Each text is paired with the type number it must give, or nullopt where it must be refused. Case
// does not matter, and a hyphen or an underscore can stand between words. A bare number works for
// a type without a name, such as 40, but 0 and 64 lie outside the accepted range.
TEST(FindRequest, type_names_as_ls_shows_them) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"basic", 16}, {"CODE", 19}, {"screen", 20}, {"screen$", 20}, {"dir", 21},
      {"number-array", 17}, {"zx_basic", 1}, {"zx-screen", 7}, {"create", 13}, {"40", 40},
      {"type 40", 40}, {"0", std::nullopt}, {"64", std::nullopt}, {"", std::nullopt}};
  for (const auto& [text, type] : cases) {
    // Widened to int so that a number is compared, and printed on failure, instead of a character.
    std::optional<std::uint8_t> named = type_named(text);
    EXPECT_EQ(named ? std::optional<int>(*named) : std::nullopt, type) << text;
  }
}

TEST(Find, tests_combine_and_a_path_pattern_matches_part_by_part) {
  FixtureImage image;
  StoreOptions dated;
  dated.date = FileDate{2024, 5, 6, 7, 8};
  ASSERT_TRUE(store_file(image.disk(), name_of("Alpha"), pattern_bytes(3000, 1), dated));
  ASSERT_TRUE(store_file(image.disk(), name_of("BETA"), pattern_bytes(100, 2)));
  Result<int> games = make_directory(image.disk(), name_of("games"), -1);
  ASSERT_TRUE(games);
  StoreOptions inside;
  inside.directory = *games;
  ASSERT_TRUE(store_file(image.disk(), name_of("ALPHA"), pattern_bytes(50, 3), inside));
  // Slot 0 is Alpha, the first file stored. It becomes hidden, and nullopt leaves its other flag
  // as it was.
  set_file_flags(image.disk(), 0, true, std::nullopt);
  // Runs one search and returns its text. The count of matches must equal the count of lines,
  // which holds for JSON too, as each object takes one line.
  auto found = [&](FindOptions options) {
    Result<FindRequest> request = find_request(options);
    EXPECT_TRUE(request);
    FindReport report = command_find(image.disk(), shown("d.dsk"), *request);
    std::string text = report.report.printed();
    EXPECT_EQ(report.matches, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    return text;
  };
  // A pattern without a '/' is tried on the name alone, in whatever directory the file is, and
  // letter case is ignored.
  EXPECT_EQ(found({.name = "alpha"}), "d.dsk: Alpha\nd.dsk: games/ALPHA\n");
  // With a '/' the parts are matched one to one: GAMES against games, * against ALPHA. The
  // directory itself has one part too few.
  EXPECT_EQ(found({.name = "GAMES/*"}), "d.dsk: games/ALPHA\n");
  // 1K is 1024 bytes, so of the lengths 3000, 100 and 50 just the first passes.
  EXPECT_EQ(found({.name = "*", .larger = "1K"}), "d.dsk: Alpha\n");
  EXPECT_EQ(found({.smaller = "60"}), "d.dsk: games/\nd.dsk: games/ALPHA\n");
  // Alpha is dated 07:08, a minute after the lower bound. The files stored without a date do not
  // match a date test.
  EXPECT_EQ(found({.newer = "2024-05-06T07:07", .older = "2024-05-07"}), "d.dsk: Alpha\n");
  // The bound itself is excluded: a file dated exactly 07:08 is not newer than 07:08.
  EXPECT_EQ(found({.newer = "2024-05-06T07:08"}), "");
  EXPECT_EQ(found({.hidden = true}), "d.dsk: Alpha\n");
  FindOptions as_json{.name = "BETA", .json = true};
  json object = json::parse(found(as_json));
  EXPECT_EQ(object["image"], "d.dsk");
  EXPECT_EQ(object["file"]["length"], 100);
}

TEST(Grep, listing_lines_text_runs_and_bytes) {
  FixtureImage image;
  Bytes line10 = BasicBody().keyword("PRINT").text("\"Hello there\"").bytes();
  Bytes line20 = BasicBody().keyword("REM").text("nothing here").bytes();
  ASSERT_TRUE(store_basic_program(image.disk(), name_of("PROG"), basic_program({{10, line10}, {20, line20}}), {}));
  // The zero byte, the 0xFF and the other control bytes split this into two runs of text, "hello
  // world" and "say HELLO twice, hello".
  const char kCode[] = "\x01\x02hello world\x00\xFFsay HELLO twice, hello\r\x05";
  // The length comes from sizeof, less the closing zero, because the data holds a zero byte that
  // would end a C string early.
  Bytes code(kCode, kCode + sizeof kCode - 1);
  image.store("CODE", code);
  auto grep_of = [&](GrepOptions options) {
    Result<GrepRequest> request = grep_request(options);
    EXPECT_TRUE(request) << (request ? "" : request.failure().message);
    return command_grep(image.disk(), shown("d.dsk"), *request);
  };
  // Case counts by default, so "Hello" in PROG does not match. The second run of CODE is printed
  // and counted once.
  GrepReport plain = grep_of({.pattern = "hello"});
  EXPECT_EQ(plain.report.printed(),
            "d.dsk: CODE: hello world\nd.dsk: CODE: say HELLO twice, hello\n");
  EXPECT_EQ(plain.matches, 2u);
  // PROG is matched as its listing, so the line comes out with its number and the keyword spelled
  // out.
  EXPECT_EQ(grep_of({.pattern = "HELLO", .ignore_case = true}).report.printed(),
            "d.dsk: PROG: 10 PRINT \"Hello there\"\nd.dsk: CODE: hello world\n"
            "d.dsk: CODE: say HELLO twice, hello\n");
  // Two runs match in CODE, yet the file is named once.
  EXPECT_EQ(grep_of({.pattern = "hello", .names_only = true}).report.printed(), "d.dsk: CODE\n");
  // Bytes anywhere, BASIC files too: every place, none overlapping.
  EXPECT_EQ(grep_of({.bytes = "6c 6C"}).report.printed(),
            "d.dsk: PROG: offset 8\nd.dsk: CODE: offset 4\nd.dsk: CODE: offset 34\n");
  GrepReport as_json = grep_of({.pattern = "Hello", .json = true});
  json object = json::parse(as_json.report.printed());
  // A match in a listing is placed by its BASIC line, so the byte offset is null.
  EXPECT_EQ(object["line"], 10);
  EXPECT_EQ(object["offset"], nullptr);
  EXPECT_EQ(object["text"], "10 PRINT \"Hello there\"");
  // A pattern across a control byte is no text.
  EXPECT_EQ(grep_of({.pattern = std::string("world\x00\xFFsay", 10)}).matches, 0u);
}

// FIRST lies at byte 10, in the first sector, and LAST! at byte 1900, past the point where the
// chain is cut. The first must be found and the second must not.
TEST(Grep, a_damaged_file_is_searched_before_its_break_and_reported) {
  FixtureImage image;
  Bytes data(2000, 'x');
  std::copy_n("FIRST", 5, data.begin() + 10);
  std::copy_n("LAST!", 5, data.begin() + 1900);
  image.add_file(0, "BROKEN", data, FixtureImage::data_sectors(4));
  image.set_link({4, 1}, {0, 0});  // the chain ends after its first sector
  Result<GrepRequest> first = grep_request({.pattern = "FIRST"});
  GrepReport found = command_grep(image.disk(), shown("d.dsk"), *first);
  EXPECT_EQ(found.matches, 1u);
  // A match does not hide the damage: the outcome is a failure, with one notice that names the
  // file.
  EXPECT_EQ(found.report.outcome(), Outcome::kFailed);
  ASSERT_EQ(found.report.notices().size(), 1u);
  EXPECT_EQ(found.report.notices()[0].name, "BROKEN");
  // The outcome is tested before the match, so the status is 2 and not 0.
  EXPECT_EQ(search_status(found.matches > 0, found.report.outcome()), 2);
  Result<GrepRequest> last = grep_request({.pattern = "LAST!"});
  EXPECT_EQ(command_grep(image.disk(), shown("d.dsk"), *last).matches, 0u);
}

// Exactly one of pattern and bytes has to be given, and it may not be empty. Bad byte texts are
// half a byte, a letter that is no hex digit, nothing, a space inside a byte and a sign.
TEST(GrepRequest, pattern_or_bytes) {
  EXPECT_FALSE(grep_request({}));
  EXPECT_FALSE(grep_request({.pattern = ""}));
  EXPECT_FALSE(grep_request({.pattern = "a", .bytes = "00"}));
  for (const char* bad : {"0", "0g", "", "0 0", "-1"}) EXPECT_FALSE(grep_request({.bytes = bad})) << bad;
  // Spaces between bytes are optional: "C3 0080" is the three bytes C3, 00 and 80.
  Result<GrepRequest> spaced = grep_request({.bytes = "C3 0080"});
  ASSERT_TRUE(spaced);
  // The length 3 is spelled out because the needle holds a zero byte, which must not cut it short.
  EXPECT_EQ(spaced->needle, std::string("\xC3\x00\x80", 3));
}

// Two disks that differ in every way diff names, and a file moved to a directory.
TEST(Diff, names_each_difference_and_a_moved_file) {
  FixtureImage a, b;
  for (FixtureImage* image : {&a, &b}) {
    image->store("SAME", pattern_bytes(700, 1));
    // The same name and length on both disks, but a different pattern, so it must come out as a
    // content difference.
    image->store("ONLYHERE", pattern_bytes(10, image == &a ? 2 : 3));
  }
  StoreOptions dated;
  dated.date = FileDate{2025, 10, 4, 0, 48};
  ASSERT_TRUE(store_file(a.disk(), name_of("CHANGED"), pattern_bytes(1000, 4)));
  Bytes longer = pattern_bytes(1000, 4);
  // Flipping one bit of byte 600 sets the first difference, and the byte appended next makes the
  // length 1001.
  longer[600] ^= 1;
  longer.push_back(7);
  dated.start = 40000;
  // Stored in lower case on the second disk: files are paired by a key with the letters folded, so
  // it still meets CHANGED, and the report uses the first disk's spelling.
  ASSERT_TRUE(store_file(b.disk(), name_of("changed"), longer, dated));
  set_file_flags(b.disk(), *find_in_use_name(b.disk(), name_of("CHANGED")), std::nullopt, true);
  // The same bytes on both disks under different paths, which is what makes diff report a move
  // instead of two one-sided files.
  ASSERT_TRUE(store_file(a.disk(), name_of("MOVER"), pattern_bytes(20, 5)));
  Result<int> sub = make_directory(b.disk(), name_of("SUB"), -1);
  ASSERT_TRUE(sub);
  StoreOptions inside;
  inside.directory = *sub;
  ASSERT_TRUE(store_file(b.disk(), name_of("MOVER"), pattern_bytes(20, 5), inside));
  // Only one side has ONLYHERE's content as it is: both have the name, so it differs.
  DiffReport compared = command_diff(a.disk(), shown("a.dsk"), b.disk(), shown("b.dsk"), {});
  EXPECT_TRUE(compared.different);
  // Differences are a result, not a failure, so the report stays ok while different is true.
  EXPECT_TRUE(compared.report.ok());
  // The first disk's files come in directory order, then what the second disk alone has. SAME is
  // not mentioned.
  EXPECT_EQ(compared.report.printed(),
            "ONLYHERE: content differs from byte 0\n"
            "CHANGED: content differs from byte 600; length 1000 / 1001; start 32768 / 40000; "
            "flags - / P; date - / 2025-10-04T00:48\n"
            "MOVER: moved to SUB/MOVER\n"
            "only in b.dsk: SUB/\n");
  DiffReport same = command_diff(a.disk(), shown("a.dsk"), a.disk(), shown("a.dsk"), {});
  EXPECT_FALSE(same.different);
  EXPECT_EQ(same.report.printed(), "");

  DiffReport as_json = command_diff(a.disk(), shown("a.dsk"), b.disk(), shown("b.dsk"), {.json = true});
  std::istringstream lines(as_json.report.printed());
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  ASSERT_EQ(objects.size(), 4u);
  // Object 1 is CHANGED, the second line of the text report; the objects keep that order.
  EXPECT_EQ(objects[1]["differences"],
            json({"content", "length", "start", "flags", "date"}));
  EXPECT_EQ(objects[1]["first_difference"], 600);
  EXPECT_EQ(objects[2]["path_b"], "SUB/MOVER");
  // JSON gives the side as a or b where the text gives the image's label.
  EXPECT_EQ(objects[3]["only_in"], "b");
  EXPECT_EQ(objects[3]["file_a"], nullptr);
}

// Both passes of dupes over images in memory: the second reads only the images with
// candidates, and what it reports rests on SHA-1.
struct DupesRun {
  // The numbers of the images the second pass was told to read, in the order given.
  std::vector<std::size_t> confirmed;
  Report report;
};
// An image's number is its place in the order of add_image calls, and the name is made from it so
// that image_argument can be checked. groups_found comes after the confirm_image calls, since the
// groups rest on what those read.
DupesRun run_dupes(std::vector<FixtureImage>& images, DupesRequest request) {
  Dupes dupes(request);
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string name = "disk" + std::to_string(i) + ".dsk";
    EXPECT_TRUE(dupes.add_image(images[i].disk(), shown(name)).ok());
  }
  DupesRun run;
  run.confirmed = dupes.images_to_confirm();
  for (std::size_t number : run.confirmed) {
    EXPECT_EQ(dupes.image_argument(number), "disk" + std::to_string(number) + ".dsk");
    dupes.confirm_image(number, images[number].disk());
  }
  run.report = dupes.groups_found();
  return run;
}

TEST(Dupes, groups_files_by_content_and_reads_again_only_their_images) {
  std::vector<FixtureImage> images(4);
  images[0].store("ONE", pattern_bytes(900, 1));
  images[0].store("EMPTY", {});
  images[1].store("OTHER", pattern_bytes(900, 2));  // the same length, other content
  images[2].store("EMPTY2", {});
  images[3].store("TWO", pattern_bytes(50, 9));
  images[3].store("COPY", pattern_bytes(900, 1));
  images[3].store("AGAIN", pattern_bytes(50, 9));
  DupesRun run = run_dupes(images, {});
  // Disk 1 has a file of the same length but other content, and disk 2 shares just an empty file,
  // so neither is read again. Empty files form no group.
  EXPECT_EQ(run.confirmed, (std::vector<std::size_t>{0, 3}));
  std::string sha_one = digest_hex(sha1(pattern_bytes(900, 1)));
  std::string sha_two = digest_hex(sha1(pattern_bytes(50, 9)));
  EXPECT_EQ(run.report.printed(), "2 files of 900 bytes, SHA-1 " + sha_one + ":\ndisk0.dsk: ONE\n"
                                  "disk3.dsk: COPY\n\n2 files of 50 bytes, SHA-1 " + sha_two +
                                  ":\ndisk3.dsk: TWO\ndisk3.dsk: AGAIN\n");
}

TEST(Dupes, disks_with_the_same_files_and_a_disk_within_another) {
  std::vector<FixtureImage> images(5);
  // Disks 0 and 2 store A then B, disk 1 stores B then A.
  for (int i : {0, 1, 2}) {
    // Disk 1 holds the same files stored in the other order, so on other sectors.
    if (i == 1) images[i].store("B", pattern_bytes(2000, 2));
    images[i].store("A", pattern_bytes(100, 1));
    if (i != 1) images[i].store("B", pattern_bytes(2000, 2));
  }
  images[2].store("C", pattern_bytes(10, 3));
  images[3].store("A", pattern_bytes(100, 1));  // a disk within all three
  images[4].store("a", pattern_bytes(100, 4));  // the name, not the content
  // An erased entry is no file of the disk.
  images[1].store("GONE", pattern_bytes(30, 5));
  // GONE must be erased before the run; left in use, it would make disk 1 differ from disk 0.
  images[1].erase(*find_in_use_name(images[1].disk(), name_of("GONE")));
  DupesRun run = run_dupes(images, {.disks = true});
  // Disk 4 too: its entry is that of A on disk 3, and only its content tells them apart.
  EXPECT_EQ(run.confirmed, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  // Disk 3's file is on disk 1 as well, but disks 0 and 1 are the same, so disk 0 stands for both
  // as a container. Disk 4 appears nowhere.
  EXPECT_EQ(run.report.printed(),
            "2 disks with the same 2 files:\ndisk0.dsk\ndisk1.dsk\n\n"
            "disk0.dsk: all its 2 files are on disk2.dsk (of its 3)\n"
            "disk1.dsk: all its 2 files are on disk2.dsk (of its 3)\n"
            "disk3.dsk: its one file is on disk0.dsk (of its 2)\n"
            "disk3.dsk: its one file is on disk2.dsk (of its 3)\n");
}

TEST(Catalog, csv_quotes_what_needs_it_and_gives_the_digests) {
  FixtureImage image;
  image.store("a,\"b\"", text_bytes("abc"));
  Report rows = command_catalog_csv(image.disk(), shown("my disk, \"one\".dsk"));
  // A field with a comma or a quote is put in quotes and its own quotes are doubled; the rest stay
  // bare. The last two fields are the well-known MD5 and SHA-1 of "abc".
  EXPECT_EQ(rows.printed(), "\"my disk, \"\"one\"\".dsk\",,\"a,\"\"b\"\"\",19,CODE,3,32768,,,false,false,,"
                            "900150983cd24fb0d6963f7d28e17f72,a9993e364706816aba3e25717850c26c9cd0d89d\n");
}

// The disk name, file names, a program line and the image label are all markup, so one place that
// fails to escape shows up in the page searches below.
TEST(Catalog, site_pages_escape_every_name_and_hold_the_screen_as_screen_draws_it) {
  FixtureImage image;
  image.set_disk_name("<b>LAB</b>");
  image.store("<script>", text_bytes("x"));
  StoreOptions screen;
  screen.type = kTypeScreen;
  screen.screen_mode = 1;
  ASSERT_TRUE(store_file(image.disk(), name_of("<img src=x"), screen_file_data(1, pattern_bytes(6912, 5)), screen));
  Bytes line = BasicBody().keyword("PRINT").text("\"</pre><script>alert(1)</script>\"").bytes();
  ASSERT_TRUE(store_basic_program(image.disk(), name_of("PROG"), basic_program({{10, line}}), {}));
  // The sink has to outlive the catalogue that writes to it, and write_index comes last, after
  // both disks were added.
  KeptFiles sink;
  HtmlCatalog catalogue(sink);
  EXPECT_TRUE(catalogue.add_image(image.disk(), shown("<img src=x onerror=alert(1)>.dsk")).ok());
  catalogue.add_unread(shown("bad&.dsk"), "not a disk image: <size>");
  EXPECT_TRUE(catalogue.write_index().ok());
  std::map<std::string, std::string> files;
  for (const KeptFiles::Kept& kept : sink.kept)
    if (!kept.is_folder) files[kept.parts.back()] = std::string(kept.bytes.begin(), kept.bytes.end());
  // The number after the disk's is the file's slot: 1 is the screen, 2 the program. The code file
  // in slot 0 gets no file of its own, nor does the unread image.
  EXPECT_EQ(std::set<std::string>({"disk-00001.html", "disk-00001-1.png", "disk-00001-2.html", "index.html"}),
            [&] {
              std::set<std::string> names;
              for (const auto& [name, text] : files) names.insert(name);
              return names;
            }());
  for (const auto& [name, text] : files) {
    if (!name.ends_with(".html")) continue;
    EXPECT_EQ(text.find("<script"), std::string::npos) << name;
    EXPECT_EQ(text.find("<img src=x"), std::string::npos) << name;
    EXPECT_EQ(text.find("<b>"), std::string::npos) << name;
    // Every link and picture is a file of the site, beside the page.
    for (const char* attribute : {"src=\"", "href=\""})
      for (std::size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
        // Takes the text between the attribute's opening quote and the next quote.
        std::string value = text.substr(at + std::strlen(attribute), text.find('"', at + std::strlen(attribute)) - at - std::strlen(attribute));
        EXPECT_TRUE(value.find(':') == std::string::npos && !value.starts_with("/")) << name << ": " << value;
      }
  }
  EXPECT_NE(files["index.html"].find("&lt;img src=x onerror=alert(1)&gt;.dsk"), std::string::npos);
  EXPECT_NE(files["index.html"].find("href=\"disk-00001.html\""), std::string::npos);
  EXPECT_NE(files["index.html"].find("bad&amp;.dsk"), std::string::npos);
  EXPECT_NE(files["disk-00001.html"].find("href=\"disk-00001-2.html\""), std::string::npos);
  EXPECT_NE(files["disk-00001-2.html"].find("href=\"disk-00001.html\""), std::string::npos);
  EXPECT_NE(files["disk-00001-2.html"].find("&lt;/pre&gt;&lt;script&gt;"), std::string::npos);
  // Slot 1 drawn directly must give the same PNG, byte for byte, as the one in the site.
  Result<Picture> drawn = draw_screen_file(image.disk(), image.slot(1), FlashFrame::kFirst);
  ASSERT_TRUE(drawn);
  std::optional<Bytes> png = png_bytes(*drawn);
  ASSERT_TRUE(png);
  EXPECT_EQ(files["disk-00001-1.png"], std::string(png->begin(), png->end()));
}

}  // namespace
