// End-to-end tests of the track forms (HFE, Teledisk, ImageDisk) on the built program: each is
// read by every command as any other form is, written by new and convert, kept in its form by a
// change; a sector missing or damaged as the disk was read is named by check, and a change
// that would write its track is refused with the file left as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "image/form_hfe.h"
#include "image/image_forms.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"
#include "tests/support/track_fixture.h"

namespace {

using nlohmann::json;

ProgramRun dsk(const TempDir& dir, const std::vector<std::string>& args) {
  return run_command(args, "", dir.path().string());
}

// Files on both sides and a label.
Bytes fixture_disk() {
  FixtureImage image;
  image.set_kind(1).set_disk_name("TRACKS");
  image.store("FIRST", pattern_bytes(3000, 1));
  image.store("SECOND", pattern_bytes(20000, 2));
  image.store("THIRD", pattern_bytes(700, 3));
  return image.bytes();
}

json json_of(const ProgramRun& run) {
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out.empty() ? json() : json::parse(run.out);
}

struct TrackFormCase {
  const char* name;
  const char* form;       // as info and ls name it
  const char* container;  // null for none
  std::vector<std::string> form_option;  // what new and convert need to write it
};

const TrackFormCase kTrackForms[] = {
    {"disk.hfe", "hfe", nullptr, {}},
    {"v3.hfe", "hfe3", nullptr, {"--form", "hfe3"}},
    {"disk.td0", "td0", nullptr, {}},
    {"disk.imd", "imd", nullptr, {}},
    {"disk.hfe.gz", "hfe", "gzip", {}},
    {"disk.imd.zip", "imd", "zip", {}},
};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more,
                              std::size_t at = 1) {
  args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
  return args;
}

// A plain image converted to each track form and back is the same bytes; the form lists,
// copies out and takes changes as the plain image does, and stays in its form.
TEST(TrackForms, ConvertToEachAndBackIsTheSameImageAndEachReadsAndChangesAsThePlainOne) {
  TempDir dir;
  const Bytes random = random_filled_image(23).bytes();
  write_file(dir.file("random.dsk"), random);
  write_file(dir.file("disk.dsk"), fixture_disk());
  write_file(dir.file("host.bin"), pattern_bytes(5000, 7));
  const json plain_listing = json_of(dsk(dir, {"ls", "--json", "disk.dsk"}));
  ASSERT_EQ(dsk(dir, {"put", "disk.dsk", "host.bin"}).exit_code, 0);
  ASSERT_EQ(dsk(dir, {"rm", "disk.dsk", "FIRST"}).exit_code, 0);
  const Bytes plain_changed = read_file(dir.file("disk.dsk"));
  write_file(dir.file("disk.dsk"), fixture_disk());

  for (const TrackFormCase& c : kTrackForms) {
    SCOPED_TRACE(c.name);
    ProgramRun there = dsk(dir, with({"convert", "random.dsk", c.name}, c.form_option));
    ASSERT_EQ(there.exit_code, 0) << there.err;
    ProgramRun back = dsk(dir, {"convert", c.name, "back.dsk"});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_TRUE(read_file(dir.file("back.dsk")) == random);
    std::filesystem::remove(dir.file("back.dsk"));

    ProgramRun made = dsk(dir, with({"convert", "-f", "disk.dsk", c.name}, c.form_option));
    ASSERT_EQ(made.exit_code, 0) << made.err;
    json listing = json_of(dsk(dir, {"ls", "--json", c.name}));
    EXPECT_EQ(listing["form"], c.form);
    EXPECT_EQ(listing["container"], c.container ? json(c.container) : json());
    EXPECT_EQ(listing["files"], plain_listing["files"]);
    ProgramRun info = dsk(dir, {"info", c.name});
    EXPECT_NE(info.out.find(std::string("form             ") + c.form + "\n"), std::string::npos) << info.out;
    EXPECT_EQ(json_of(dsk(dir, {"info", "--json", c.name}))["label"], "TRACKS");
    ProgramRun check = dsk(dir, {"check", c.name});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_EQ(check.out, std::string(c.name) + ": no problems found\n");
    EXPECT_EQ(dsk(dir, {"cat", c.name, "SECOND"}).raw_out, dsk(dir, {"cat", "disk.dsk", "SECOND"}).raw_out);

    ASSERT_EQ(dsk(dir, {"put", c.name, "host.bin"}).exit_code, 0);
    ASSERT_EQ(dsk(dir, {"rm", c.name, "FIRST"}).exit_code, 0);
    json after = json_of(dsk(dir, {"ls", "--json", c.name}));
    EXPECT_EQ(after["form"], c.form);
    EXPECT_EQ(after["container"], c.container ? json(c.container) : json());
    ProgramRun flat = dsk(dir, {"convert", c.name, "flat.dsk"});
    ASSERT_EQ(flat.exit_code, 0) << flat.err;
    EXPECT_TRUE(read_file(dir.file("flat.dsk")) == plain_changed);
    std::filesystem::remove(dir.file("flat.dsk"));
  }
}

// The form comes from the content whatever the name; --form insists, and a file that is not in
// the form asked for is refused.
TEST(TrackForms, AreReadByContentAndTheFormAskedForMustBeTheirs) {
  TempDir dir;
  write_file(dir.file("disk.dsk"), fixture_disk());
  ASSERT_EQ(dsk(dir, {"convert", "disk.dsk", "real.td0"}).exit_code, 0);
  std::filesystem::rename(dir.file("real.td0"), dir.file("named.mgt"));
  EXPECT_EQ(json_of(dsk(dir, {"info", "--json", "named.mgt"}))["form"], "td0");
  EXPECT_EQ(dsk(dir, {"ls", "--names", "--form", "td0", "named.mgt"}).out, "FIRST\nSECOND\nTHIRD\n");
  ProgramRun wrong = dsk(dir, {"ls", "--form", "imd", "named.mgt"});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_EQ(wrong.err, "dskutil: named.mgt: the file is not in the form asked for (imd): it is td0\n");
  ASSERT_EQ(dsk(dir, {"new", "--label", "NEW", "--form", "hfe3", "fresh.hfe"}).exit_code, 0);
  EXPECT_EQ(json_of(dsk(dir, {"info", "--json", "fresh.hfe"}))["form"], "hfe3");
  EXPECT_EQ(read_file(dir.file("fresh.hfe")).size(), 2008064u);
}

// The two small known Teledisk files are read as the one-sided, three-sector disks they are: check
// names what they lack track by track.
TEST(TrackForms, TheSmallTelediskVectorsListAsDisksOfThreeSectors) {
  TempDir dir;
  write_file(dir.file("tiny.td0"), tiny_td0());
  write_file(dir.file("tiny_adv.td0"), tiny_advanced_td0());
  for (const char* name : {"tiny.td0", "tiny_adv.td0"}) {
    SCOPED_TRACE(name);
    json info = json_of(dsk(dir, {"info", "--json", name}));
    EXPECT_EQ(info["form"], "td0");
    EXPECT_EQ(info["odd_tracks"].size(), 160u);
    ProgramRun check = dsk(dir, {"check", name});
    EXPECT_EQ(check.exit_code, 1);
    std::string prefix = std::string(name) + ": ";
    EXPECT_NE(check.out.find(prefix + "error: track 0 sector 4 is missing from the file: it reads as zero\n"),
              std::string::npos) << check.out;
    EXPECT_NE(check.out.find(prefix + "error: track 207 is not in the file: its ten sectors read as zero\n"),
              std::string::npos);
    EXPECT_EQ(check.out.find("track 0 sector 3 is"), std::string::npos) << "sector 3 was read";
  }
}

// A sector damaged as the disk was read is named by check, read as it was read (or as zero
// when it was not), and a change that would write its track is refused with the file kept; a
// change elsewhere is made. convert keeps it unless told to lose it.
TEST(TrackForms, DamagedSectorsAreNamedByCheckAndTheirTracksNeverWritten) {
  const Bytes disk = fixture_disk();
  const std::vector<TweakedSector> hfe_damage = {{70, 3, SectorTweak::kBadCrc}, {71, 5, SectorTweak::kNoId}};
  const std::vector<TweakedSector> td0_damage = {{70, 3, SectorTweak::kBadCrc}, {71, 5, SectorTweak::kNoId}};
  auto imd_types = [](TrackNumber track, SectorNumber sector) { return track == 70 && sector == 3 ? 5 : -1; };
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"bad.hfe", hfe_file(disk, false, hfe_damage)},
      {"bad3.hfe", hfe_file(disk, true, hfe_damage)},
      {"bad.td0", td0_file(disk, true, "", td0_damage)},
      {"bad.imd", imd_file(disk, imd_types, false, {{71, 5, SectorTweak::kNoId}})},
  };
  TempDir dir;
  write_file(dir.file("big.bin"), pattern_bytes(500000, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), c.file);
    std::string prefix = std::string(c.name) + ": ";
    ProgramRun check = dsk(dir, {"check", c.name});
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.out,
              prefix + "warning: 2 tracks of the file (70, 71) are not ten 512-byte sectors numbered 1 "
                       "to 10 (copy protection, or sectors missing or odd): what they lack reads as zero, "
                       "and they are never written\n" +
              prefix + "error: track 70 sector 3 was read with a CRC error: its data is as read, and may be wrong\n" +
              prefix + "error: track 71 sector 5 is missing from the file: it reads as zero\n" +
              prefix + "2 errors, 1 warning, 0 notes\n");
    ProgramRun check_json = dsk(dir, {"check", "--json", c.name});
    json findings = json::parse(check_json.out)["findings"];
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0]["code"], "odd_track");
    EXPECT_EQ(findings[1]["code"], "sector_crc_error");
    EXPECT_EQ(findings[2]["code"], "sector_missing");
    EXPECT_EQ(json_of(dsk(dir, {"info", "--json", c.name}))["odd_tracks"], json({70, 71}));

    // The files do not lie there: they read whole, and a change that stays off those tracks is made.
    EXPECT_EQ(dsk(dir, {"mv", c.name, "FIRST", "ONE"}).exit_code, 0);
    EXPECT_EQ(json_of(dsk(dir, {"ls", "--json", c.name}))["files"][0]["name"], "ONE");
    const Bytes before = read_file(dir.file(c.name));
    ProgramRun big = dsk(dir, {"put", c.name, "big.bin"});
    EXPECT_EQ(big.exit_code, 1);
    EXPECT_NE(big.err.find("the change would write track 70,"), std::string::npos) << big.err;
    EXPECT_TRUE(read_file(dir.file(c.name)) == before);

    ProgramRun lossless = dsk(dir, {"convert", c.name, "flat.dsk"});
    EXPECT_EQ(lossless.exit_code, 1);
    EXPECT_NE(lossless.err.find("tracks 70, 71 are not ten"), std::string::npos) << lossless.err;
    ASSERT_EQ(dsk(dir, {"convert", "--lossy", c.name, "flat.dsk"}).exit_code, 0);
    // What was read with a CRC error is kept as read; what was never read is zero.
    Bytes flat = read_file(dir.file("flat.dsk"));
    EXPECT_TRUE(std::equal(flat.begin() + static_cast<std::ptrdiff_t>(sector_position(70, 3)),
                           flat.begin() + static_cast<std::ptrdiff_t>(sector_position(70, 4)),
                           disk.begin() + static_cast<std::ptrdiff_t>(sector_position(70, 3))));
    EXPECT_TRUE(std::all_of(flat.begin() + static_cast<std::ptrdiff_t>(sector_position(71, 5)),
                            flat.begin() + static_cast<std::ptrdiff_t>(sector_position(71, 6)),
                            [](std::uint8_t b) { return b == 0; }));
    std::filesystem::remove(dir.file("flat.dsk"));
  }
}

// Bad files are refused by every command with the reason, and nothing is written.
TEST(TrackForms, BadFilesAreRefusedWithTheReason) {
  TempDir dir;
  const Bytes disk = fixture_disk();
  Bytes hfe = hfe_file(disk, false);
  hfe[10] = 5;  // sides
  Bytes td0 = td0_file(disk, false, "note");
  td0[12 + 10] ^= 1;  // the comment's text, under its check
  Bytes imd = imd_file(disk);
  imd.resize(imd.size() - 3);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  const Case cases[] = {
      {"sides.hfe", hfe, "an HFE image of 5 sides"},
      {"comment.td0", td0, "the Teledisk comment fails its check"},
      {"short.imd", imd, "an ImageDisk track record is cut short"},
  };
  write_file(dir.file("host.bin"), pattern_bytes(10, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), c.file);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ls", c.name}, {"check", c.name}, {"put", c.name, "host.bin"},
          {"convert", c.name, "out.dsk"}}) {
      ProgramRun run = dsk(dir, args);
      EXPECT_EQ(run.exit_code, 1) << args[0];
      EXPECT_NE(run.err.find(c.error), std::string::npos) << args[0] << ": " << run.err;
      EXPECT_TRUE(read_file(dir.file(c.name)) == c.file);
    }
    EXPECT_FALSE(file_exists(dir.file("out.dsk")));
  }
}

}  // namespace
