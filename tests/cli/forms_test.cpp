// End-to-end tests of the forms an image comes in, across the commands: every command reads
// each form, every change writes it back in its form with the rest of the file kept, a zip's
// members are named or listed as a batch, --form overrides the name, and bad input is refused
// with the reason and every file left as it was. What convert and new make of each form is in
// their own files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/container_zip.h"
#include "image/form_edsk.h"
#include "image/form_sad.h"
#include "image/image_forms.h"
#include "tests/support/fixture_image.h"
#include "tests/support/image_reads.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;

// The disk every form holds: files over both sides, a label, and one file whose sector count
// repair mends.
Bytes fixture_disk() {
  FixtureImage image;
  image.set_kind(1).set_disk_name("FORMS");
  image.store("FIRST", pattern_bytes(3000, 1));
  image.store("SECOND", pattern_bytes(20000, 2));
  int third = image.store("THIRD", pattern_bytes(700, 3));
  set_entry_sector_count(image.slot(third), 4);
  return image.bytes();
}

const Bytes kReadme = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};

// The image in a form, as a file: a zip holds other members before and after the image.
struct FormCase {
  const char* name;
  const char* form;
  const char* container;  // null for none
  std::optional<ImageLayout> layout = std::nullopt;
  const char* member = nullptr;  // the image's member of a zip
};

Bytes form_file(const Bytes& image, const FormCase& c) {
  if (c.member == nullptr) return image_in_form(image, c.name, c.layout);
  return new_zip({{"README.txt", kReadme, true},
                  {c.member, image_in_form(image, c.member), true},
                  {"data/notes.bin", pattern_bytes(3000, 9), false}});
}

const FormCase kForms[] = {
    {"plain.dsk", "plain", nullptr},
    {"side.img", "img", nullptr},
    {"disk.sad", "sad", nullptr},
    {"disk.edsk", "edsk", nullptr},
    {"cpc.dsk", "dsk", nullptr, ImageLayout::kDsk},
    {"disk.mgt.gz", "plain", "gzip"},
    {"side.IMG.gz", "img", "gzip"},
    {"edsk.edsk.gz", "edsk", "gzip"},
    {"archive.zip", "plain", "zip", std::nullopt, "GAME.MGT"},
    {"sides.zip", "img", "zip", std::nullopt, "disks/side.img"},
    {"packed.zip", "sad", "zip", std::nullopt, "disk.sad.gz"},
};

// The listing without the fields that say which file and form it came from.
json listing_alone(json listing) {
  for (const char* key : {"image", "form", "container", "member", "odd_tracks"}) listing.erase(key);
  return listing;
}

// The members of a zip other than `member`, by name, with their data.
std::map<std::string, Bytes> other_members(const std::string& path, const std::string& member) {
  BufferBytes file(read_file(path));
  ZipDirectory zip;
  Status read = read_zip_directory(file, zip);
  EXPECT_TRUE(read) << read.failure().message;
  std::map<std::string, Bytes> members;
  for (const ZipEntry& entry : zip.entries) {
    if (entry.name == member) continue;
    Result<std::unique_ptr<FormBytes>> bytes = open_zip_member(file, entry);
    EXPECT_TRUE(bytes) << entry.name << ": " << bytes.failure().message;
    if (!bytes) continue;
    Result<const std::vector<std::uint8_t>*> data = (*bytes)->whole();
    EXPECT_TRUE(data) << entry.name << ": " << data.failure().message;
    if (data) members[entry.name] = **data;
  }
  return members;
}

// The bytes of a SAD or EDSK file that are not sector data of a track it holds whole.
Bytes header_bytes(Bytes file, const char* form) {
  Result<LayoutPlan> plan = std::string(form) == "sad" ? sad_plan(file, file.size()) : edsk_plan(file);
  for (std::size_t index = 0; index < kImageSectors; ++index)
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(plan->sectors[index].offset),
                plan->sectors[index].size, std::uint8_t{0});
  return file;
}

// Each form lists and copies out as the plain image does, and after each change is still that
// form with the rest of the file as it was: the changes, converted back to plain, are exactly
// what the same changes make of the plain image.
TEST(Forms, EveryFormListsCopiesOutAndChangesAsThePlainImageAndStaysInItsForm) {
  TempDir dir;
  const Bytes disk = fixture_disk();
  write_file(dir.file("host.bin"), pattern_bytes(5000, 7));
  const std::vector<std::vector<std::string>> changes = {
      {"put", "IMAGE", "host.bin"},        {"rm", "IMAGE", "FIRST"},
      {"mv", "IMAGE", "SECOND", "RENAMED"}, {"attr", "--protected", "IMAGE", "THIRD"},
      {"repair", "IMAGE"},
  };
  // The plain image, changed.
  write_file(dir.file("reference.dsk"), disk);
  const json plain_listing = listing_alone(ls_json(dir, "reference.dsk"));
  const std::string plain_get = run_in(dir, {"cat", "reference.dsk", "SECOND"}).raw_out;
  for (std::vector<std::string> change : changes) {
    std::ranges::replace(change, std::string("IMAGE"), std::string("reference.dsk"));
    run_in(dir, change);
  }
  const Bytes plain_changed = read_file(dir.file("reference.dsk"));

  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), form_file(disk, c));
    json listing = ls_json(dir, c.name);
    EXPECT_EQ(listing_alone(listing), plain_listing);
    EXPECT_EQ(listing["form"], c.form);
    EXPECT_EQ(listing["container"], c.container ? json(c.container) : json());
    EXPECT_EQ(listing["member"], c.member ? json(c.member) : json());
    EXPECT_EQ(listing["odd_tracks"], json::array());
    EXPECT_EQ(run_in(dir, {"cat", c.name, "SECOND"}).raw_out, plain_get);

    Bytes before = read_file(dir.file(c.name));
    for (std::vector<std::string> change : changes) {
      SCOPED_TRACE(change[0]);
      std::ranges::replace(change, std::string("IMAGE"), std::string(c.name));
      ProgramRun run = run_in(dir, change);
      EXPECT_EQ(run.exit_code, 0) << run.err;
      json now = ls_json(dir, c.name);
      EXPECT_EQ(now["form"], c.form);
      EXPECT_EQ(now["container"], c.container ? json(c.container) : json());
      Bytes after = read_file(dir.file(c.name));
      if (c.member != nullptr) {
        std::map<std::string, Bytes> kept = other_members(dir.file(c.name), c.member);
        EXPECT_EQ(kept.at("README.txt"), kReadme);
        EXPECT_EQ(kept.at("data/notes.bin"), pattern_bytes(3000, 9));
      }
      std::string form = c.form;
      if (c.container == nullptr && (form == "sad" || form == "edsk" || form == "dsk")) {
        EXPECT_TRUE(header_bytes(after, c.form) == header_bytes(before, c.form));
      }
    }
    ProgramRun back = run_in(dir, {"convert", c.name, "back.dsk"});
    EXPECT_EQ(back.exit_code, 0) << back.err;
    EXPECT_TRUE(read_file(dir.file("back.dsk")) == plain_changed);
    std::filesystem::remove(dir.file("back.dsk"));
  }
}

TEST(Forms, OddEdskTracksAreReportedKeptAndOnlyLostWhenAsked) {
  TempDir dir;
  std::vector<TrackNumber> odd;
  write_file(dir.file("odd.edsk"), edsk_with_odd_tracks(fixture_disk(), odd));
  const Bytes before = read_file(dir.file("odd.edsk"));
  json info = json::parse(run_in(dir, {"info", "--json", "odd.edsk"}).out);
  EXPECT_EQ(info["odd_tracks"], json(odd));
  ProgramRun check = run_in(dir, {"check", "odd.edsk"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(check.out.find("odd.edsk: warning: 4 tracks of the file (3, 133, 140, 207) are not"),
            std::string::npos)
      << check.out;

  // A change that needs a sector of an odd track is refused, naming it; one that does not is
  // made, and the odd tracks' blocks stay as they were.
  write_file(dir.file("big.bin"), pattern_bytes(500000, 3));
  ProgramRun big = run_in(dir, {"put", "odd.edsk", "big.bin"});
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_NE(big.err.find("the change would write track 133,"), std::string::npos) << big.err;
  EXPECT_TRUE(read_file(dir.file("odd.edsk")) == before);
  EXPECT_EQ(run_in(dir, {"mv", "odd.edsk", "FIRST", "ONE"}).exit_code, 0);
  EXPECT_EQ(ls_json(dir, "odd.edsk")["files"][0]["name"], "ONE");

  ProgramRun lossless = run_in(dir, {"convert", "odd.edsk", "flat.dsk"});
  EXPECT_EQ(lossless.exit_code, 1);
  EXPECT_NE(lossless.err.find("tracks 3, 133, 140, 207 are not ten"), std::string::npos)
      << lossless.err;
  EXPECT_FALSE(file_exists(dir.file("flat.dsk")));
  EXPECT_EQ(run_in(dir, {"convert", "--lossy", "odd.edsk", "flat.dsk"}).exit_code, 0);
  EXPECT_EQ(ls_json(dir, "flat.dsk")["odd_tracks"], json::array());
}

TEST(Forms, AZipOfSeveralImagesIsABatchForListingAndRefusedByTheRest) {
  TempDir dir;
  write_file(dir.file("two.zip"),
             new_zip({{"a.mgt", fixture_disk(), true},
                      {"__MACOSX/._a.mgt", {0, 5}, true},
                      {"b\x01.img", image_in_form(random_filled_image(3).bytes(), "b.img"), true},
                      {"notes.mgt.txt", kReadme, true}}));
  const Bytes before = read_file(dir.file("two.zip"));
  ProgramRun ls = run_in(dir, {"ls", "--json", "two.zip"});
  EXPECT_EQ(ls.exit_code, 0) << ls.err;
  std::vector<json> lines;
  for (std::size_t at = 0, end; (end = ls.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(json::parse(ls.out.substr(at, end - at)));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["image"], "two.zip");
  EXPECT_EQ(lines[0]["member"], "a.mgt");
  EXPECT_EQ(lines[1]["member"], "b\\x01.img");
  EXPECT_EQ(lines[1]["form"], "img");
  ProgramRun text = run_in(dir, {"ls", "two.zip"});
  EXPECT_EQ(text.out.rfind("two.zip:a.mgt:\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\ntwo.zip:b\\x01.img:\n"), std::string::npos) << text.out;
  ProgramRun check = run_in(dir, {"check", "two.zip"});
  EXPECT_NE(check.out.find("two.zip:a.mgt: THIRD: warning"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("two.zip:b\\x01.img: no problems found"), std::string::npos) << check.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"rm", "two.zip", "FIRST"}, {"get", "two.zip", "FIRST"},
        {"convert", "two.zip", "out.dsk"}}) {
    ProgramRun refused = run_in(dir, args);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("two.zip: the zip holds 2 disk images (a.mgt, b\\x01.img); name "
                               "one as PATH:MEMBER, two.zip:a.mgt\n"),
              std::string::npos)
        << refused.err;
  }
  EXPECT_TRUE(read_file(dir.file("two.zip")) == before);
  EXPECT_FALSE(file_exists(dir.file("FIRST")));
}

// Bad input: refused by every command with the reason, and nothing written or changed.
TEST(Forms, BadInputIsRefusedWithTheReasonAndEveryFileLeftAsItWas) {
  TempDir dir;
  const Bytes disk = fixture_disk();
  Bytes gz = image_in_form(disk, "x.gz");
  Bytes bad_crc = gz;
  bad_crc[bad_crc.size() - 8] ^= 1;
  Bytes zip = image_in_form(disk, "x.zip");
  std::size_t central = zip.size() - 22 - 46 - 5;  // its one central record, named x.dsk
  Bytes encrypted = zip;
  encrypted[central + 8] |= 1;
  Bytes bzip2 = zip;
  bzip2[8] = 12;
  bzip2[central + 10] = 12;
  Bytes sad = image_in_form(disk, "x.sad");
  sad[0x14] = 9;
  Bytes edsk = image_in_form(disk, "x.edsk");
  edsk.resize(edsk.size() - 100);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
    // ls inflates only the directory tracks, and the rest where the container says it holds
    // no image's size
    bool listing_sees_it;
  };
  const Case cases[] = {
      {"cut.mgt.gz", Bytes(gz.begin(), gz.begin() + 100), "cut short", true},
      {"crc.mgt.gz", bad_crc, "the gzip CRC does not match the data", false},
      {"bomb.gz", encode_gzip(new_gzip_header(""), Bytes(17 << 20, 0)), "more than 16 MiB", true},
      {"locked.zip", encrypted, "the zip member is encrypted", true},
      {"bzip2.zip", bzip2, "compressed by method 12", true},
      {"none.zip", new_zip("readme.txt", kReadme), "holds no disk image", true},
      {"other.sad", sad, "another geometry", true},
      {"short.edsk", edsk, "track table points past the end", true},
      {"short.dsk", Bytes(1000, 0), "not a disk image: 1000 bytes", true},
  };
  write_file(dir.file("host.bin"), kReadme);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), c.file);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", c.name}, {"put", c.name, "host.bin"},
          {"rm", c.name, "FIRST"}, {"get", "-C", "out", c.name, "FIRST"},
          {"convert", c.name, "out.dsk"}, {"ls", c.name}}) {
      ProgramRun run = run_in(dir, args);
      if (args[0] == "ls" && !c.listing_sees_it) {
        // Listing inflates only the directory's tracks: a fault beyond them is not met.
        EXPECT_EQ(run.exit_code, 0) << run.err;
        continue;
      }
      EXPECT_EQ(run.exit_code, 1) << args[0];
      EXPECT_NE(run.err.find(c.error), std::string::npos) << args[0] << ": " << run.err;
      EXPECT_TRUE(read_file(dir.file(c.name)) == c.file) << args[0];
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{c.name, "host.bin"}) ) << "nothing written";
    std::filesystem::remove(dir.file(c.name));
  }
}

// ARCHIVE:MEMBER names one image of a zip, as the listing heads it (the member's name as
// stored or escaped as shown), for every command: reading it, and changing it with the zip
// written back whole around it.
TEST(Forms, AZipMemberIsNamedAsTheListingHeadsIt) {
  TempDir dir;
  const Bytes other = image_in_form(random_filled_image(3).bytes(), "b.img");
  write_file(dir.file("two.zip"),
             new_zip({{"a.mgt", fixture_disk(), true}, {"b\x01.img", other, true}}));
  write_file(dir.file("plain.dsk"), fixture_disk());
  ProgramRun ls = run_in(dir, {"ls", "--names", "two.zip:a.mgt"});
  EXPECT_EQ(ls.exit_code, 0) << ls.err;
  EXPECT_EQ(ls.out, "FIRST\nSECOND\nTHIRD\n");
  // One image named is shown as any one image is, with no heading.
  ProgramRun listed = run_in(dir, {"ls", "two.zip:a.mgt"});
  EXPECT_TRUE(listed.out.starts_with("MasterDos disk, label FORMS\n")) << listed.out;
  ProgramRun shown = run_in(dir, {"ls", "--json", "two.zip:b\\x01.img"});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  json line = json::parse(shown.out);
  EXPECT_EQ(line["image"], "two.zip");
  EXPECT_EQ(line["member"], "b\\x01.img");
  for (const char* command : {"get", "cat"}) {
    std::vector<std::string> args = {command, "two.zip:a.mgt", "SECOND"};
    if (std::string(command) == "get") args.insert(args.begin() + 1, {"-o", "-"});
    ProgramRun read = run_in(dir, args);
    EXPECT_EQ(read.exit_code, 0) << command << read.err;
    EXPECT_TRUE(Bytes(read.raw_out.begin(), read.raw_out.end()) == pattern_bytes(20000, 2))
        << command;
  }
  ProgramRun rm = run_in(dir, {"rm", "two.zip:a.mgt", "FIRST"});
  EXPECT_EQ(rm.exit_code, 0) << rm.err;
  EXPECT_EQ(run_in(dir, {"ls", "--names", "two.zip:a.mgt"}).out, "SECOND\nTHIRD\n");
  EXPECT_EQ(run_in(dir, {"ls", "--json", "two.zip:b\\x01.img"}).out, shown.out)
      << "the other member is kept";

  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case refusals[] = {
      {{"ls", "two.zip:c.dsk"},
       "dskutil: two.zip:c.dsk: the zip has no disk image 'c.dsk'; it holds a.mgt, b\\x01.img\n"},
      {{"get", "plain.dsk:a.mgt", "FIRST"},
       "dskutil: plain.dsk:a.mgt: not a zip, so there is no member 'a.mgt' in it\n"},
      {{"rm", "missing.zip:a.mgt", "FIRST"}, "dskutil: missing.zip:a.mgt: cannot open: "},
  };
  for (const Case& c : refusals) {
    ProgramRun refused = run_in(dir, c.args);
    EXPECT_EQ(refused.exit_code, 1) << c.error;
    EXPECT_TRUE(refused.err.starts_with(c.error)) << refused.err;
  }
  // A path that exists as given is the file itself, colon and all (no such name on Windows).
  if (!testing_windows_build()) {
    write_file(dir.file("two.zip:a.mgt"), fixture_disk());
    ProgramRun itself = run_in(dir, {"ls", "--json", "two.zip:a.mgt"});
    EXPECT_EQ(json::parse(itself.out)["image"], "two.zip:a.mgt") << itself.out;
    EXPECT_TRUE(json::parse(itself.out)["member"].is_null()) << itself.out;
  }
}

// --form reads an image in the form asked for, whatever its name implies; ls and info, which
// read only the directory, warn as the others do when the first tracks look the other way.
TEST(Forms, FormOverridesTheOrderTheNameImplies) {
  TempDir dir;
  write_file(dir.file("side.dsk"), image_in_form(fixture_disk(), "side.img"));
  write_file(dir.file("flat.img"), fixture_disk());
  const std::string side_warning =
      "dskutil: side.dsk: warning: the content looks side-major (as .img files are), but the "
      "name does not end .img: read in the plain order\n";
  const std::string flat_warning =
      "dskutil: flat.img: warning: the content looks plain (cylinder by cylinder), but the name "
      "ends .img: read side-major\n";
  for (const char* command : {"ls", "info"}) {
    EXPECT_EQ(run_in(dir, {command, "side.dsk"}).err, side_warning) << command;
    EXPECT_EQ(run_in(dir, {command, "flat.img"}).err, flat_warning) << command;
    ProgramRun asked = run_in(dir, {command, "--form", "img", "side.dsk"});
    EXPECT_EQ(asked.exit_code, 0) << asked.err;
    EXPECT_EQ(asked.err, "") << command;
    EXPECT_EQ(run_in(dir, {command, "--form", "plain", "flat.img"}).err, "") << command;
  }
  EXPECT_EQ(run_in(dir, {"ls", "--names", "--form", "img", "side.dsk"}).out, "FIRST\nSECOND\nTHIRD\n");
  ProgramRun got = run_in(dir, {"get", "--form", "img", "-o", "-", "side.dsk", "SECOND"});
  EXPECT_EQ(got.err, "");
  EXPECT_TRUE(Bytes(got.raw_out.begin(), got.raw_out.end()) == pattern_bytes(20000, 2));
  // A change is written back in the order it was read in.
  ProgramRun rm = run_in(dir, {"rm", "--form", "img", "side.dsk", "FIRST"});
  EXPECT_EQ(rm.exit_code, 0) << rm.err;
  ProgramRun after = run_in(dir, {"get", "--form", "img", "-o", "-", "side.dsk", "SECOND"});
  EXPECT_TRUE(Bytes(after.raw_out.begin(), after.raw_out.end()) == pattern_bytes(20000, 2));
  EXPECT_EQ(run_in(dir, {"ls", "--names", "--form", "img", "side.dsk"}).out, "SECOND\nTHIRD\n");
  ProgramRun converted = run_in(dir, {"convert", "--from", "img", "side.dsk", "out.mgt"});
  EXPECT_EQ(converted.exit_code, 0) << converted.err;
  EXPECT_EQ(run_in(dir, {"ls", "--names", "out.mgt"}).out, "SECOND\nTHIRD\n");
  EXPECT_EQ(run_in(dir, {"ls", "out.mgt"}).err, "");

  ProgramRun not_sad = run_in(dir, {"ls", "--form", "sad", "flat.img"});
  EXPECT_EQ(not_sad.exit_code, 1);
  EXPECT_EQ(not_sad.err, "dskutil: flat.img: the file is not in the form asked for (sad): it is "
                         "img\n");
  ProgramRun unknown = run_in(dir, {"get", "--form", "tape", "side.dsk", "SECOND"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_TRUE(unknown.err.starts_with(
      "dskutil: get: --form takes plain, img, sad, edsk, dsk, hfe, hfe3, td0 or imd, not "
      "'tape'\n"))
      << unknown.err;
}

}  // namespace
