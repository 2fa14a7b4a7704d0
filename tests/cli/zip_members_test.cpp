// End-to-end tests of zip members as a command line names them: each of two members of one
// name reached by its place (PATH:#N), and cp knowing one image by the zip's file and its
// member however the path is written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "image/inflate.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

using Member = std::pair<std::string, Bytes>;

// A zip of stored members written by hand, in the order given: a zip tool refuses to write two
// members of one name, which a zip may still hold.
Bytes stored_zip(const std::vector<Member>& members) {
  Bytes out, central;
  auto le = [](Bytes& to, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (const auto& [name, data] : members) {
    auto common = [&](Bytes& to) {
      le(to, 20, 2);    // version needed
      le(to, 0, 2);     // flags
      le(to, 0, 2);     // stored
      le(to, 0, 2);     // time
      le(to, 0x21, 2);  // date: 1980-01-01
      le(to, crc32_of(data), 4);
      le(to, static_cast<std::uint32_t>(data.size()), 4);
      le(to, static_cast<std::uint32_t>(data.size()), 4);
      le(to, static_cast<std::uint32_t>(name.size()), 2);
      le(to, 0, 2);  // extra
    };
    auto local = static_cast<std::uint32_t>(out.size());
    le(out, 0x04034B50, 4);
    common(out);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());
    le(central, 0x02014B50, 4);
    le(central, 20, 2);  // made by
    common(central);
    le(central, 0, 2);  // comment
    le(central, 0, 2);  // disk
    le(central, 0, 2);  // internal attributes
    le(central, 0, 4);  // external attributes
    le(central, local, 4);
    central.insert(central.end(), name.begin(), name.end());
  }
  auto central_start = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  le(out, 0x06054B50, 4);
  le(out, 0, 2);
  le(out, 0, 2);
  le(out, static_cast<std::uint32_t>(members.size()), 2);
  le(out, static_cast<std::uint32_t>(members.size()), 2);
  le(out, static_cast<std::uint32_t>(central.size()), 4);
  le(out, central_start, 4);
  le(out, 0, 2);  // comment
  return out;
}

// A disk of one file.
Bytes disk_of(const std::string& name, const std::string& text) {
  FixtureImage image;
  image.add_file(0, name, Bytes(text.begin(), text.end()), FixtureImage::data_sectors(1));
  return image.bytes();
}

TEST(ZipMembers, EachOfTwoMembersOfOneNameIsReachedByItsPlace) {
  TempDir dir;
  const std::string cwd = dir.path().string();
  write_file(dir.file("two.zip"), stored_zip({{"x.dsk", disk_of("FIRST", "one")},
                                              {"x.dsk", disk_of("SECOND", "two")},
                                              {"y.dsk", disk_of("THIRD", "three")}}));
  write_file(dir.file("host"), std::string("new"));

  // The hint gives a form that reaches each, where the names alone would reach only the first.
  ProgramRun several = run_command({"cat", "two.zip", "FIRST"}, "", cwd);
  EXPECT_EQ(several.exit_code, 1);
  EXPECT_EQ(several.err,
            "dskutil: two.zip: the zip holds 3 disk images (x.dsk, x.dsk, y.dsk); some share a "
            "name, so name one by its place as PATH:#N, from two.zip:#1 to two.zip:#3\n");
  // ls heads each image with a form that reaches it.
  ProgramRun ls = run_command({"ls", "two.zip"}, "", cwd);
  EXPECT_EQ(ls.exit_code, 0) << ls.err;
  for (const char* heading : {"two.zip:x.dsk:\n", "two.zip:#2:\n", "two.zip:y.dsk:\n"})
    EXPECT_NE(ls.out.find(heading), std::string::npos) << heading << ls.out;

  struct Read {
    std::string image, name, text;
  };
  for (const Read& read : {Read{"two.zip:#1", "FIRST", "one"}, Read{"two.zip:#2", "SECOND", "two"},
                           Read{"two.zip:x.dsk", "FIRST", "one"}, Read{"two.zip:#3", "THIRD", "three"},
                           Read{"two.zip:y.dsk", "THIRD", "three"}}) {
    ProgramRun cat = run_command({"cat", read.image, read.name}, "", cwd);
    EXPECT_EQ(cat.exit_code, 0) << read.image << ": " << cat.err;
    EXPECT_EQ(cat.out, read.text) << read.image;
  }

  // A change of the second member changes it alone, and its place still reaches it.
  ProgramRun put = run_command({"put", "two.zip:#2", "host"}, "", cwd);
  EXPECT_EQ(put.exit_code, 0) << put.err;
  EXPECT_EQ(run_command({"cat", "two.zip:#2", "host"}, "", cwd).out, "new");
  EXPECT_EQ(run_command({"cat", "two.zip:#1", "host"}, "", cwd).exit_code, 1);
  EXPECT_EQ(run_command({"cat", "two.zip:#2", "SECOND"}, "", cwd).out, "two");

  ProgramRun past = run_command({"ls", "two.zip:#4"}, "", cwd);
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_EQ(past.err, "dskutil: two.zip:#4: the zip has no disk image '#4'; it holds x.dsk, "
                      "x.dsk (#2), y.dsk\n");
}

// One zip member named two ways is one image to cp: a copy onto itself is refused as within
// one image, -f or not, and the zip is left as it was; two members of one zip are two images.
TEST(ZipMembers, CpKnowsOneMemberHoweverItsPathIsWritten) {
  TempDir dir;
  const std::string cwd = dir.path().string();
  write_file(dir.file("one.zip"), stored_zip({{"x.dsk", disk_of("FIRST", "one")}}));
  write_file(dir.file("two.zip"), stored_zip({{"x.dsk", disk_of("FIRST", "one")},
                                              {"y.dsk", disk_of("SECOND", "two")}}));
  const Bytes one = read_file(dir.file("one.zip"));
  const Bytes two = read_file(dir.file("two.zip"));
  struct Same {
    std::string source, name, destination;
  };
  const Same cases[] = {
      {"one.zip:x.dsk", "FIRST", "./one.zip:x.dsk"},
      {"one.zip", "FIRST", "one.zip:#1"},
      {"./one.zip", "FIRST", "one.zip"},
      {"two.zip:y.dsk", "SECOND", "./two.zip:#2"},
  };
  for (const Same& c : cases) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(c.source + " " + c.destination + (force ? " -f" : ""));
      std::vector<std::string> command = {"cp", c.source, c.name, c.destination};
      if (force) command.insert(command.begin() + 1, "-f");
      ProgramRun run = run_command(command, "", cwd);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.err, "dskutil: " + c.source + ": " + c.name +
                             ": copied within one image, a file needs a new name (NAME=NEW)\n"
                             "dskutil: " + c.destination +
                             ": nothing is copied; the image is left as it was\n");
    }
  }
  EXPECT_EQ(read_file(dir.file("one.zip")), one);
  EXPECT_EQ(read_file(dir.file("two.zip")), two);

  ProgramRun between = run_command({"cp", "two.zip:x.dsk", "FIRST", "./two.zip:y.dsk"}, "", cwd);
  EXPECT_EQ(between.exit_code, 0) << between.err;
  EXPECT_EQ(run_command({"cat", "two.zip:y.dsk", "FIRST"}, "", cwd).out, "one");
  EXPECT_EQ(run_command({"cat", "two.zip:y.dsk", "SECOND"}, "", cwd).out, "two");
  ProgramRun left = run_command({"ls", "two.zip:x.dsk"}, "", cwd);
  EXPECT_EQ(left.out.find("SECOND"), std::string::npos) << left.out;
}

}  // namespace
