// End-to-end tests of the host's edges: what a changed file keeps beside its data (ACLs,
// extended attributes, Windows attributes), FIFOs where a host file is read, names Windows
// keeps for devices, zips with bytes before or after them, and the reasons and exit statuses
// given where the host refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "image/inflate.h"
#include "tests/support/fifo_release.h"
#include "tests/support/fixture_image.h"
#include "tests/support/menu_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A host tool run through the shell in cwd: its standard output, and whether it exited 0.
struct ToolRun {
  std::string out;
  bool ok = false;
};

ToolRun run_tool(const std::string& command, const fs::path& cwd) {
  ToolRun run;
  std::string line = "cd '" + cwd.string() + "' && " + command + " 2>/dev/null";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, got);
  run.ok = pclose(pipe) == 0;
  return run;
}

bool have_tool(const std::string& name) {
  return run_tool("command -v " + name, fs::current_path()).ok;
}

Bytes one_file_image() {
  FixtureImage image;
  image.add_file(0, "FIRST", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
  return image.bytes();
}

// An ACL with a named user and a mask wider than the owning group's entry, and a user
// attribute: the file's mode then shows the mask in its group bits.
const char kAcl[] = "u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---";

// Every change that replaces a file keeps its ACL and extended attributes: an image changed by
// a command, an image the menu's W writes over, a host file get -f writes over in a folder.
TEST(HostEdges, AReplacedFileKeepsItsAclAndExtendedAttributes) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX ACLs and extended attributes";
  if (!have_tool("setfacl") || !have_tool("setfattr"))
    GTEST_SKIP() << "setfacl and setfattr (Debian's acl and attr) are not installed";
  TempDir dir;
  write_file(dir.file("probe"), std::string("x"));
  if (!run_tool(std::string("setfacl -m ") + kAcl + " probe", dir.path()).ok ||
      !run_tool("setfattr -n user.note -v kept probe", dir.path()).ok)
    GTEST_SKIP() << "the file system here keeps no ACLs or user attributes";
  write_file(dir.file("host"), pattern_bytes(700, 2));
  fs::create_directory(dir.path() / "out");
  struct Change {
    const char* what;
    std::string file;                  // the file replaced
    std::vector<std::string> command;  // empty: the menu, given `input`
    std::string input;
    std::optional<Bytes> contents;     // what the file holds after; none: not what it held
  };
  const Change changes[] = {
      {"put", "disk.dsk", {"put", "disk.dsk", "host"}, "", std::nullopt},
      {"the menu's W", "disk.dsk", {}, "o\ndisk.dsk\nw\ndisk.dsk\nq\n", one_file_image()},
      {"get -f -C", "out/FIRST", {"get", "-f", "-C", "out", "disk.dsk", "FIRST"}, "",
       pattern_bytes(3000, 1)},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    write_file(dir.file("disk.dsk"), one_file_image());
    write_file(dir.file("out/FIRST"), std::string("old"));
    ASSERT_TRUE(run_tool(std::string("setfacl -m ") + kAcl + " " + change.file, dir.path()).ok);
    ASSERT_TRUE(run_tool("setfattr -n user.note -v kept " + change.file, dir.path()).ok);
    std::string acl_before = run_tool("getfacl -c " + change.file, dir.path()).out;
    struct stat before;
    ASSERT_EQ(stat(dir.file(change.file).c_str(), &before), 0);
    Bytes contents_before = read_file(dir.file(change.file));

    if (change.command.empty()) {
      ProgramRun run = run_program(change.input, dir.path().string());
      EXPECT_NE(run.out.find("? W\nSave file as:OK\n"), std::string::npos) << run.out;
    } else {
      ProgramRun run = run_command(change.command, "", dir.path().string());
      ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    struct stat after;
    ASSERT_EQ(stat(dir.file(change.file).c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced by a new file";
    if (change.contents)
      EXPECT_EQ(read_file(dir.file(change.file)), *change.contents);
    else
      EXPECT_NE(read_file(dir.file(change.file)), contents_before);
    std::string acl_after = run_tool("getfacl -c " + change.file, dir.path()).out;
    EXPECT_EQ(acl_after, acl_before);
    EXPECT_NE(acl_after.find("user:nobody:rw-"), std::string::npos) << acl_after;
    EXPECT_NE(acl_after.find("group::r--"), std::string::npos) << acl_after;
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(run_tool("getfattr --only-values -n user.note " + change.file, dir.path()).out,
              "kept");
  }
}

// The Windows build keeps what Windows keeps of a replaced file beside its data: its security
// descriptor and streams through the system's replace, which wine does not carry over, and its
// attributes, which the program gives the new file itself, and which wine does keep.
TEST(HostEdges, AReplacedImageKeepsItsWindowsAttributes) {
  if (!testing_windows_build()) GTEST_SKIP() << "Windows file attributes";
  const char* emulator = std::getenv("DSKUTIL_EMULATOR");
  if (emulator == nullptr) GTEST_SKIP() << "no emulator to run attrib with";
  std::string attrib = std::string(emulator) + " attrib";
  // attrib's letters come before the file's path, which starts with a drive letter.
  auto hidden = [&](const TempDir& dir) {
    std::string shown = run_tool(attrib + " disk.dsk", dir.path()).out;
    std::size_t path = shown.find(":\\");
    return path != std::string::npos && path > 0 &&
           shown.substr(0, path - 1).find('H') != std::string::npos;
  };
  for (const char* change : {"put", "the menu's W"}) {
    SCOPED_TRACE(change);
    TempDir dir;
    write_file(dir.file("disk.dsk"), one_file_image());
    write_file(dir.file("host"), pattern_bytes(700, 2));
    ASSERT_TRUE(run_tool(attrib + " +h disk.dsk", dir.path()).ok);
    if (!hidden(dir)) GTEST_SKIP() << "attrib keeps no hidden attribute here";
    if (std::string(change) == "put")
      EXPECT_EQ(run_command({"put", "disk.dsk", "host"}, "", dir.path().string()).exit_code, 0);
    else
      run_program("o\ndisk.dsk\nw\ndisk.dsk\nq\n", dir.path().string());
    EXPECT_TRUE(hidden(dir));
    ProgramRun ls = run_command({"ls", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(ls.exit_code, 0) << ls.err;
  }
}

// A FIFO wherever a host file is read is refused at once, in the words each front end has for
// a file it cannot use, and nothing waits for a writer: put (its files are read before the
// image is locked, so a second change is never held up), put --basic, pack's manifest and its
// files, and the menu's O and S, which say for a FIFO what they say for a folder.
TEST(HostEdges, AFifoWhereAHostFileIsReadIsRefusedAtOnce) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  ASSERT_EQ(run_command({"unpack", "disk.dsk", "listed"}, "", dir.path().string()).exit_code, 0);
  fs::copy(dir.path() / "listed", dir.path() / "manifest");
  fs::remove(dir.path() / "listed" / "FIRST");
  ASSERT_EQ(mkfifo(dir.file("listed/FIRST").c_str(), 0600), 0);
  fs::remove(dir.path() / "manifest" / "manifest.json");
  ASSERT_EQ(mkfifo(dir.file("manifest/manifest.json").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  const Bytes image = read_file(dir.file("disk.dsk"));

  struct Case {
    std::vector<std::string> command;
    std::string fifo;
    std::string err;
  };
  const Case cases[] = {
      {{"put", "disk.dsk", "fifo"}, "fifo",
       "dskutil: disk.dsk: fifo: not a regular file\n"
       "dskutil: disk.dsk: the image is left as it was\n"},
      {{"put", "--basic", "disk.dsk", "fifo=PROG"}, "fifo",
       "dskutil: disk.dsk: fifo: not a regular file\n"
       "dskutil: disk.dsk: the image is left as it was\n"},
      {{"pack", "manifest", "m.dsk"}, "manifest/manifest.json",
       "dskutil: manifest/manifest.json: cannot read 'manifest/manifest.json': not a regular "
       "file\n"},
      {{"pack", "listed", "l.dsk"}, "listed/FIRST",
       "dskutil: listed/manifest.json: FIRST: cannot read 'listed/FIRST': not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.command[1]);
    FifoRelease release(dir.file(c.fifo));
    ProgramRun run = run_command(c.command, "", dir.path().string());
    EXPECT_FALSE(release.released()) << "it waited for a writer";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(read_file(dir.file("disk.dsk")), image);
  EXPECT_FALSE(fs::exists(dir.path() / "m.dsk"));
  EXPECT_FALSE(fs::exists(dir.path() / "l.dsk"));

  // The menu: a FIFO and a folder get the same words, and the session goes on.
  for (const char* script : {"o\n%s\nd\nq\n", "n\ns\n%s\nq\nn\n"}) {
    auto session = [&](const char* name) {
      char input[64];
      std::snprintf(input, sizeof input, script, name);
      return run_program(input, dir.path().string()).out;
    };
    FifoRelease release(dir.file("fifo"));
    std::string fifo = session("fifo");
    EXPECT_FALSE(release.released()) << script;
    std::string folder = session("folder");
    EXPECT_EQ(fifo, folder);
    EXPECT_TRUE(fifo.find("Sorry this is not a valid .DSK file\n") != std::string::npos ||
                fifo.find("Sorry, there has been a disk read error\n") != std::string::npos)
        << fifo;
  }
}

// Every name Windows keeps for a device, in any case and with or without an extension, is
// written with its first letter escaped, by get and by unpack, on either system, and put and
// pack read each back as the disk's name.
TEST(HostEdges, EveryDeviceNameIsEscapedAlike) {
  TempDir dir;
  struct Name {
    std::string disk;
    std::string host;
  };
  const Name names[] = {
      {"CON", "%43ON"},         {"conout$", "%63onout$"}, {"CONIN$.txt", "%43ONIN$.txt"},
      {"coNin$", "%63oNin$"},   {"Nul .x", "%4Eul .x"},   {"lpt9.bin", "%6Cpt9.bin"},
      {"CONOUT$1", "CONOUT$1"}, {"COM0", "COM0"},
  };
  FixtureImage fixture;
  for (std::size_t i = 0; i < std::size(names); ++i)
    fixture.store(names[i].disk, pattern_bytes(100 + i, static_cast<std::uint32_t>(i)));
  fixture.save(dir.file("dev.dsk"));
  std::vector<std::string> get = {"get", "-C", "g", "dev.dsk"};
  for (const Name& name : names) get.push_back(name.disk);
  fs::create_directory(dir.path() / "g");
  ProgramRun got = run_command(get, "", dir.path().string());
  EXPECT_EQ(got.exit_code, 0) << got.err;
  EXPECT_EQ(got.err, "");
  ProgramRun unpacked = run_command({"unpack", "dev.dsk", "u"}, "", dir.path().string());
  EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i].disk);
    Bytes data = pattern_bytes(100 + i, static_cast<std::uint32_t>(i));
    for (const char* folder : {"g/", "u/"})
      EXPECT_TRUE(read_file(dir.file(folder + names[i].host)) == data) << folder << names[i].host;
  }
  // Back in: the folder packs to the same files under their disk names.
  ProgramRun packed = run_command({"pack", "u", "back.dsk"}, "", dir.path().string());
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  ProgramRun listing = run_command({"ls", "back.dsk"}, "", dir.path().string());
  for (const Name& name : names)
    EXPECT_NE(listing.out.find("\n" + name.disk + " "), std::string::npos) << listing.out;
}

// A zip written by hand: a prefix, one stored member, its directory and end record, and bytes
// after that; the offsets count from the file's start (as a self-extractor adjusted for its
// program has them) or from the zip's own start.
Bytes zip_around(const Bytes& prefix, const std::string& name, const Bytes& data,
                 bool offsets_from_file_start, const Bytes& after) {
  Bytes out = prefix;
  auto le = [&out](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  std::uint32_t base = offsets_from_file_start ? 0 : static_cast<std::uint32_t>(prefix.size());
  std::uint32_t local = static_cast<std::uint32_t>(out.size()) - base;
  std::uint32_t crc = crc32_of(data);
  auto common = [&] {
    le(20, 2);  // version needed
    le(0, 2);   // flags
    le(0, 2);   // stored
    le(0, 2);   // time
    le(0x21, 2);  // date: 1980-01-01
    le(crc, 4);
    le(static_cast<std::uint32_t>(data.size()), 4);
    le(static_cast<std::uint32_t>(data.size()), 4);
    le(static_cast<std::uint32_t>(name.size()), 2);
    le(0, 2);  // extra
  };
  le(0x04034B50, 4);
  common();
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t central = static_cast<std::uint32_t>(out.size());
  le(0x02014B50, 4);
  le(20, 2);  // made by
  common();
  le(0, 2);  // comment
  le(0, 2);  // disk
  le(0, 2);  // internal attributes
  le(0, 4);  // external attributes
  le(local, 4);
  out.insert(out.end(), name.begin(), name.end());
  std::uint32_t central_size = static_cast<std::uint32_t>(out.size()) - central;
  le(0x06054B50, 4);
  le(0, 2);
  le(0, 2);
  le(1, 2);
  le(1, 2);
  le(central_size, 4);
  le(central - base, 4);
  le(0, 2);  // comment
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// A zip after a self-extractor's program is read as unzip reads it, with its offsets counted
// from the file's start or from the zip's; a change keeps that program, the way the offsets
// count and the bytes after the end record, and what it writes unzip still reads.
TEST(HostEdges, AZipWithBytesBeforeOrAfterItIsReadAndKeptAsUnzipReadsIt) {
  TempDir dir;
  Bytes stub = pattern_bytes(5000, 9);
  stub[0] = 'M';
  stub[1] = 'Z';
  const Bytes trailer = {'s', 'i', 'g', 'n', 'e', 'd', 0, 1, 2, 3};
  write_file(dir.file("host"), pattern_bytes(400, 4));
  bool unzip = have_tool("unzip");
  struct Shape {
    const char* what;
    Bytes before;
    bool from_file_start;
    Bytes after;
  };
  const Shape shapes[] = {
      {"a program before, offsets adjusted", stub, true, {}},
      {"a program before, offsets from the zip's start", stub, false, {}},
      {"bytes after the end record", {}, true, trailer},
      {"both", stub, true, trailer},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    Bytes zip = zip_around(shape.before, "game.dsk", one_file_image(), shape.from_file_start,
                           shape.after);
    write_file(dir.file("game.zip"), zip);
    ProgramRun info = run_command({"info", "--json", "game.zip"}, "", dir.path().string());
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("\"container\":\"zip\",\"member\":\"game.dsk\""), std::string::npos)
        << info.out;
    ProgramRun put = run_command({"put", "game.zip", "host"}, "", dir.path().string());
    ASSERT_EQ(put.exit_code, 0) << put.err;
    EXPECT_EQ(put.err, "");
    Bytes changed = read_file(dir.file("game.zip"));
    ASSERT_GT(changed.size(), shape.before.size() + shape.after.size());
    EXPECT_TRUE(std::equal(shape.before.begin(), shape.before.end(), changed.begin()));
    EXPECT_TRUE(std::equal(shape.after.rbegin(), shape.after.rend(), changed.rbegin()));
    // The end record's directory offset counts as it did.
    std::size_t end = changed.size() - shape.after.size() - 22;
    std::uint32_t directory = changed[end + 16] | changed[end + 17] << 8 |
                              changed[end + 18] << 16 | changed[end + 19] << 24;
    std::uint32_t size = changed[end + 12] | changed[end + 13] << 8 | changed[end + 14] << 16 |
                         changed[end + 15] << 24;
    EXPECT_EQ(directory + size + (shape.from_file_start ? 0 : shape.before.size()), end);
    ProgramRun ls = run_command({"ls", "game.zip"}, "", dir.path().string());
    EXPECT_NE(ls.out.find("\nhost "), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("\nFIRST "), std::string::npos) << ls.out;
    if (unzip) {
      ToolRun tested = run_tool("unzip -t game.zip", dir.path());
      EXPECT_NE(tested.out.find("No errors detected"), std::string::npos) << tested.out;
    }
  }
  // A file that is neither an image nor a zip is still refused by its size.
  write_file(dir.file("junk.bin"), stub);
  ProgramRun junk = run_command({"ls", "junk.bin"}, "", dir.path().string());
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_EQ(junk.err, "dskutil: junk.bin: not a disk image: 5000 bytes, where an image has 819200\n");
}

// Where the host refuses, the reason is the real one: a folder in a file's place says so (the
// Windows build said "unknown error"); an EDSK is "an EDSK".
TEST(HostEdges, RefusalsGiveTheRealReasonInTheirWords) {
  TempDir dir;
  subdirectory_image().save(dir.file("dir.mgt"));
  fs::create_directories(dir.path() / "o" / "subdir" / "code");
  fs::create_directories(dir.path() / "u" / "subdir" / "code");
  ProgramRun get = run_command({"get", "-f", "-C", "o", "dir.mgt", "subdir"}, "",
                               dir.path().string());
  EXPECT_EQ(get.exit_code, 1);
  EXPECT_EQ(get.err, "dskutil: dir.mgt: code: cannot write 'o/subdir/code': Is a directory\n");
  ProgramRun unpack = run_command({"unpack", "-f", "dir.mgt", "u"}, "", dir.path().string());
  EXPECT_EQ(unpack.exit_code, 1);
  EXPECT_EQ(unpack.err, "dskutil: dir.mgt: code: cannot write 'u/subdir/code': Is a directory\n");

  Bytes edsk = image_in_form(one_file_image(), "a.edsk");
  edsk[0x30] = 40;  // cylinders
  write_file(dir.file("short.edsk"), edsk);
  ProgramRun info = run_command({"info", "short.edsk"}, "", dir.path().string());
  EXPECT_EQ(info.exit_code, 1);
  EXPECT_EQ(info.err,
            "dskutil: short.edsk: an EDSK image of 40 cylinders and 2 sides, where this disk has "
            "80 and 2\n");
}

// The menu's screen written to a full device: the session runs as it would, and its end says
// the output was lost, in the commands' words, with exit status 1.
TEST(HostEdges, TheMenuSaysItsOutputWasLost) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX devices";
  TempDir dir;
  ProgramRun full = run_command_with_output({}, "/dev/full", dir.path().string());
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(full.err, "dskutil: write error: No space left on device\n");
  ProgramRun null = run_command_with_output({}, "/dev/null", dir.path().string());
  EXPECT_EQ(null.exit_code, 0);
  EXPECT_EQ(null.err, "");
}

}  // namespace
