// End-to-end tests of snapshot: the other computer's 48K and 128K snapshot files, built from the
// facts of how its disk interface saves them, come out of the built program as .z80 and .sna
// files whose registers, memory and paging read back as stored, by the readers of the tests and,
// where the emulator's utilities are installed, by their snapshot reader; and everything else is
// refused with the reason, nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/digests.h"
#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/snapshot_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::size_t kBank = 16384;

// A disk with the two snapshots (SNAP48 and SNAP128), a CODE file, and a 48K snapshot whose
// chain breaks in its second sector.
struct SnapshotDisk {
  TempDir dir;
  DiskSnapshot small = saved_snapshot(kForeignSnapshot48, test_disk_48k(), pattern_bytes(49152, 48));
  DiskSnapshot large =
      saved_snapshot(kForeignSnapshot128, test_disk_128k(), pattern_bytes(131073, 128));

  SnapshotDisk() {
    FixtureImage image;
    add_snapshot_file(image, 0, "SNAP48", small, 0);
    add_snapshot_file(image, 1, "SNAP128", large, 97);
    image.add_file(2, "CODE", pattern_bytes(700, 7), FixtureImage::data_sectors(2, 355));
    add_snapshot_file(image, 3, "BROKEN", small, 357);
    SectorList broken = FixtureImage::data_sectors(2, 357);
    image.set_link(broken[0], {90, 1});
    image.save(dir.file("snaps.dsk"));
  }
  ProgramRun run(std::vector<std::string> args) const {
    args.insert(args.begin(), "snapshot");
    return run_command(args, "", dir.path().string());
  }
};

TEST(SnapshotCommand, BothSnapshotsReadBackAsStoredInEitherFormat) {
  SnapshotDisk disk;
  struct Case {
    std::string name;
    const DiskSnapshot* stored;
    SnapshotMachine machine;
    std::string file;
    SnapshotFormat format;
    std::size_t size;
  };
  const Case cases[] = {
      {"SNAP48", &disk.small, test_disk_48k(), "small.z80", SnapshotFormat::kZ80, 49182},
      {"snap48", &disk.small, test_disk_48k(), "small.SNA", SnapshotFormat::kSna, 49179},
      {"SNAP128", &disk.large, test_disk_128k(), "large.z80", SnapshotFormat::kZ80, 131182},
      {"SNAP1*", &disk.large, test_disk_128k(), "large.sna", SnapshotFormat::kSna, 131103},
  };
  for (const Case& c : cases) {
    ProgramRun run = disk.run({"snaps.dsk", c.name, "-o", c.file});
    ASSERT_EQ(run.exit_code, 0) << c.file << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    Bytes written = read_file(disk.dir.file(c.file));
    EXPECT_EQ(written.size(), c.size) << c.file;
    EXPECT_TRUE(snapshot_holds(read_snapshot_file(written, c.format), c.machine, *c.stored)) << c.file;
  }
  // Standard output, the format named; and an existing file is kept unless -f.
  ProgramRun out = disk.run({"snaps.dsk", "SNAP128", "-o", "-", "--format", "sna"});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(Bytes(out.raw_out.begin(), out.raw_out.end()), read_file(disk.dir.file("large.sna")));
  ProgramRun again = disk.run({"snaps.dsk", "SNAP48", "-o", "large.sna"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("large.sna"), std::string::npos) << again.err;
  EXPECT_EQ(read_file(disk.dir.file("large.sna")).size(), 131103u);
  ASSERT_EQ(disk.run({"-f", "snaps.dsk", "SNAP48", "-o", "large.sna"}).exit_code, 0);
  EXPECT_EQ(read_file(disk.dir.file("large.sna")), read_file(disk.dir.file("small.SNA")));
}

TEST(SnapshotCommand, AnythingElseIsRefusedWithTheReasonAndNothingWritten) {
  SnapshotDisk disk;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"snaps.dsk", "CODE", "-o", "out.z80"}, 1,
       "dskutil: snaps.dsk: CODE: not a snapshot file (CODE); nothing is written\n"},
      {{"snaps.dsk", "BROKEN", "-o", "out.z80"}, 1,
       "dskutil: snaps.dsk: BROKEN: the link after track 39 sector 8 names no sector (track 90 "
       "sector 1); the chain has 1 sector where the length needs 97; nothing is written\n"},
      {{"snaps.dsk", "NOSUCH", "-o", "out.z80"}, 1, "dskutil: snaps.dsk: NOSUCH: no such file\n"},
      {{"snaps.dsk", "SNAP*", "-o", "out.z80"}, 1,
       "dskutil: snaps.dsk: SNAP*: matches 2 files; snapshot writes one\n"},
      {{"snaps.dsk", "SNAP48", "-o", "out.tap"}, 2,
       "dskutil: snapshot: -o names a .z80 or a .sna file (or give --format z80 or sna)\n"
       "Try 'dskutil help snapshot'.\n"},
      {{"snaps.dsk", "SNAP48", "-o", "-"}, 2,
       "dskutil: snapshot: -o names a .z80 or a .sna file (or give --format z80 or sna)\n"
       "Try 'dskutil help snapshot'.\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = disk.run(c.args);
    EXPECT_EQ(run.exit_code, c.status) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(names_in(disk.dir), std::set<std::string>{"snaps.dsk"});
}

// The lines "NAME: VALUE" of a snapshot reader's report, by name.
std::map<std::string, std::string> report_fields(const std::string& report) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = line.find_first_not_of(' ', colon + 1);
    fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return fields;
}

std::string hex_word(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// The emulator's own snapshot reader (Debian's fuse-emulator-utils, where installed) reads each
// file as the machine it is, with the registers stored and every RAM page as the disk holds it.
TEST(SnapshotCommand, TheEmulatorsSnapshotReaderAcceptsThem) {
  if (output_of("command -v snapdump").empty()) GTEST_SKIP() << "snapdump is not installed";
  SnapshotDisk disk;
  struct Case {
    std::string name, file;
    const DiskSnapshot* stored;
    SnapshotMachine machine;
  };
  const Case cases[] = {{"SNAP48", "small.z80", &disk.small, test_disk_48k()},
                        {"SNAP48", "small.sna", &disk.small, test_disk_48k()},
                        {"SNAP128", "large.z80", &disk.large, test_disk_128k()},
                        {"SNAP128", "large.sna", &disk.large, test_disk_128k()}};
  for (const Case& c : cases) {
    ASSERT_EQ(disk.run({"snaps.dsk", c.name, "-o", c.file}).exit_code, 0) << c.file;
    std::map<std::string, std::string> read =
        report_fields(output_of("snapdump '" + disk.dir.file(c.file) + "' 2>&1"));
    const SnapshotMachine& m = c.machine;
    EXPECT_TRUE(read["machine"].ends_with(m.is_128k ? "128K" : "48K")) << c.file << ": " << read["machine"];
    const std::pair<const char*, unsigned> registers[] = {
        {"PC", m.pc},     {"SP", m.sp},     {"AF", m.af},     {"AF'", m.af_alt}, {"BC", m.bc},
        {"BC'", m.bc_alt}, {"DE", m.de},    {"DE'", m.de_alt}, {"HL", m.hl},     {"HL'", m.hl_alt},
        {"IX", m.ix},     {"IY", m.iy}};
    for (const auto& [name, value] : registers) EXPECT_EQ(read[name], hex_word(value)) << c.file << " " << name;
    EXPECT_EQ(read["IM"], std::to_string(m.im)) << c.file;
    EXPECT_EQ(read["IFF1"], m.iff2 ? "1" : "0") << c.file;
    // 48K: RAM pages 5, 2 and 0 lie at 0x4000, 0x8000 and 0xC000; 128K: bank n is page n, after
    // the paging byte.
    const Bytes& data = c.stored->data;
    auto page_sha1 = [&](std::size_t page) {
      std::size_t at = m.is_128k ? 1 + page * kBank : page == 5 ? 0 : page == 2 ? kBank : 2 * kBank;
      return digest_hex(sha1(std::span(data).subspan(at, kBank)));
    };
    std::vector<std::size_t> pages = m.is_128k ? std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}
                                               : std::vector<std::size_t>{0, 2, 5};
    for (std::size_t page : pages)
      EXPECT_EQ(read["ram_page_" + std::to_string(page) + " size"], "0x4000, sha1: " + page_sha1(page))
          << c.file << " page " << page;
    if (m.is_128k) EXPECT_EQ(read["128 mem"], "0x10") << c.file;
  }
}

}  // namespace
