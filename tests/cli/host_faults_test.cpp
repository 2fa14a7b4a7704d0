// End-to-end tests of the edges where the host system refuses or surprises, across the
// commands: output that cannot be written, hostile zips, images whose first bytes look like
// another form, symbolic links in a target folder, other programs' files beside an image, raw
// control bytes from an image or a folder, FIFOs given as images, and what a change keeps of
// the image's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/inflate.h"
#include "tests/support/fixture_image.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A zip written byte by byte, so that a test can make the records a careful writer never
// would: members that share their data, or that inflate far beyond their size.
class RawZip {
 public:
  // A local header and its data; returns the header's offset. Deflated when `deflated`.
  std::uint32_t add_local(const std::string& name, const Bytes& data, bool deflated) {
    // The same data deflated once: a bomb's members share one compressed stream.
    if (deflated && (last_data_ != &data || last_size_ != data.size())) {
      last_deflated_ = deflate_raw(data);
      last_data_ = &data;
      last_size_ = data.size();
    }
    const Bytes& stored = deflated ? last_deflated_ : data;
    std::uint32_t offset = static_cast<std::uint32_t>(bytes_.size());
    std::uint32_t crc = crc32_of(data);
    put32(0x04034b50);
    put16(20);
    put16(0);
    put16(deflated ? 8 : 0);
    put16(0);
    put16(0);
    put32(crc);
    put32(static_cast<std::uint32_t>(stored.size()));
    put32(static_cast<std::uint32_t>(data.size()));
    put16(static_cast<std::uint16_t>(name.size()));
    put16(0);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());
    entries_.push_back({name, offset, crc, static_cast<std::uint32_t>(stored.size()),
                        static_cast<std::uint32_t>(data.size()), deflated});
    return offset;
  }
  // A second central entry for the member whose local header is entries_[index]'s.
  void add_alias(std::size_t index, const std::string& name) {
    Entry entry = entries_[index];
    entry.name = name;
    aliases_.push_back(entry);
  }
  Bytes finish() {
    Bytes out = bytes_;
    std::uint32_t central = static_cast<std::uint32_t>(out.size());
    std::vector<Entry> all = entries_;
    all.insert(all.end(), aliases_.begin(), aliases_.end());
    for (const Entry& e : all) {
      append32(out, 0x02014b50);
      append16(out, 20);
      append16(out, 20);
      append16(out, 0);
      append16(out, e.deflated ? 8 : 0);
      append16(out, 0);
      append16(out, 0);
      append32(out, e.crc);
      append32(out, e.compressed);
      append32(out, e.size);
      append16(out, static_cast<std::uint16_t>(e.name.size()));
      append16(out, 0);
      append16(out, 0);
      append16(out, 0);
      append16(out, 0);
      append32(out, 0);
      append32(out, e.offset);
      out.insert(out.end(), e.name.begin(), e.name.end());
    }
    std::uint32_t central_size = static_cast<std::uint32_t>(out.size()) - central;
    append32(out, 0x06054b50);
    append16(out, 0);
    append16(out, 0);
    append16(out, static_cast<std::uint16_t>(all.size()));
    append16(out, static_cast<std::uint16_t>(all.size()));
    append32(out, central_size);
    append32(out, central);
    append16(out, 0);
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::uint32_t offset, crc, compressed, size;
    bool deflated;
  };
  static void append16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void append32(Bytes& out, std::uint32_t v) {
    append16(out, static_cast<std::uint16_t>(v));
    append16(out, static_cast<std::uint16_t>(v >> 16));
  }
  void put16(std::uint16_t v) { append16(bytes_, v); }
  void put32(std::uint32_t v) { append32(bytes_, v); }
  Bytes bytes_;
  std::vector<Entry> entries_, aliases_;
  const Bytes* last_data_ = nullptr;
  std::size_t last_size_ = 0;
  Bytes last_deflated_;
};

Bytes one_file_image(const std::string& name = "FIRST",
                     std::uint8_t status = kStoredFileStatus) {
  FixtureImage image;
  image.add_file(0, name, pattern_bytes(3000, 1), FixtureImage::data_sectors(6), status);
  return image.bytes();
}

// Every command that writes to standard output reports a write that fails, the last flush
// and close too, with exit status 1.
TEST(HostFaults, AFailedWriteToStandardOutputIsReported) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX devices and descriptors";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  const std::vector<std::vector<std::string>> commands = {
      {"ls", "disk.dsk"},          {"ls", "--json", "disk.dsk"}, {"info", "disk.dsk"},
      {"info", "--json", "disk.dsk"}, {"check", "disk.dsk"},     {"check", "--json", "disk.dsk"},
      {"map", "disk.dsk"},          {"map", "--svg", "-", "disk.dsk"},
      {"cat", "disk.dsk", "FIRST"}, {"get", "-o", "-", "disk.dsk", "FIRST"},
      {"help"},                     {"--version"},
  };
  for (const std::string output : {"/dev/full", ""}) {
    for (const std::vector<std::string>& command : commands) {
      std::string what = command[0] + (command.size() > 1 ? " " + command[1] : "") +
                         (output.empty() ? ", closed" : ", full");
      ProgramRun run = run_command_with_output(command, output, dir.path().string());
      EXPECT_EQ(run.exit_code, 1) << what;
      // cat and get -o - say it in their own words, naming the file.
      EXPECT_TRUE(run.err.find("write error: ") != std::string::npos ||
                  run.err.find("cannot write to standard output: ") != std::string::npos)
          << what << ": " << run.err;
    }
  }
  // A batch of many images that fills the device part-way stops being a success too.
  std::vector<std::string> batch = {"ls", "--json"};
  for (int i = 0; i < 200; ++i) batch.push_back("disk.dsk");
  ProgramRun run = run_command_with_output(batch, "/dev/full", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("dskutil: write error: No space left on device\n")) << run.err;
}

// An image of exactly 819200 bytes is a plain image whatever its first entry's bytes spell,
// unless it decodes completely as another form; a change never leaves one that reads otherwise.
TEST(HostFaults, APlainImageWhoseFirstBytesLookLikeAnotherFormStaysPlain) {
  struct Case {
    const char* what;
    Bytes first;
  };
  const Case cases[] = {
      {"a zip's local header", {'P', 'K', 3, 4, 20, 0, 0, 0}},
      {"a gzip header with reserved flags", {0x1F, 0x8B, 8, 0xE0, 0, 0, 0, 0}},
      {"an EDSK signature",
       Bytes(reinterpret_cast<const std::uint8_t*>("EXTENDED CPC DSK File\r\nDisk-Info\r\n"),
             reinterpret_cast<const std::uint8_t*>("EXTENDED CPC DSK File\r\nDisk-Info\r\n") + 34)},
      {"a SAD signature", Bytes(reinterpret_cast<const std::uint8_t*>("Aley's disk backup"),
                                reinterpret_cast<const std::uint8_t*>("Aley's disk backup") + 18)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Bytes image = one_file_image();
    std::copy(c.first.begin(), c.first.end(), image.begin());
    write_file(dir.file("disk.dsk"), image);
    ProgramRun info = run_command({"info", "--json", "disk.dsk"}, "", dir.path().string());
    EXPECT_EQ(info.exit_code, 0) << c.what << ": " << info.err;
    EXPECT_NE(info.out.find("\"form\":\"plain\""), std::string::npos) << c.what << ": " << info.out;
    ProgramRun get = run_command({"check", "disk.dsk"}, "", dir.path().string());
    EXPECT_NE(get.exit_code, 2) << c.what;
  }
  // The same bytes reached by a change: the image stays readable by every command.
  TempDir dir;
  // A BASIC program (type 16) made protected has 0x50, "P", as its first byte.
  write_file(dir.file("disk.dsk"), one_file_image("K\x03\x04", 16));
  write_file(dir.file("host"), pattern_bytes(100, 4));
  ASSERT_EQ(run_command({"attr", "--protected", "disk.dsk", "K\\x03\\x04"}, "", dir.path().string())
                .exit_code,
            0);
  ProgramRun ls = run_command({"ls", "disk.dsk"}, "", dir.path().string());
  EXPECT_EQ(ls.exit_code, 0) << ls.err;
  EXPECT_EQ(run_command({"put", "disk.dsk", "host"}, "", dir.path().string()).exit_code, 0);
}

// A zip is read once however many images it holds; members that share their data are refused
// as a likely bomb, and what one command inflates in all is bounded.
TEST(HostFaults, HostileZipsAreRefusedWithAClearMessage) {
  TempDir dir;
  Bytes image = one_file_image();
  {
    RawZip zip;
    zip.add_local("a.dsk", image, true);
    zip.add_alias(0, "b.dsk");
    write_file(dir.file("shared.zip"), zip.finish());
  }
  for (const char* command : {"ls", "info", "check"}) {
    ProgramRun run = run_command({command, "shared.zip"}, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_NE(run.err.find("overlap"), std::string::npos) << command << ": " << run.err;
  }
  {
    // Members of 16 MiB each, of which no command inflates more than its bound in all.
    RawZip zip;
    Bytes big(std::size_t{16} << 20, 0);
    for (int i = 0; i < 80; ++i) zip.add_local("m" + std::to_string(i) + ".dsk", big, true);
    write_file(dir.file("bomb.zip"), zip.finish());
  }
  ProgramRun run = run_command({"check", "bomb.zip"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("inflate"), std::string::npos) << run.err;
}

// A member's name, a manifest's values and a folder entry's name reach a message escaped.
TEST(HostFaults, ControlBytesFromAZipOrAFolderAreEscapedInMessages) {
  TempDir dir;
  {
    RawZip zip;
    zip.add_local("a\x1b]0;x\x07.dsk", one_file_image(), false);
    zip.add_local("b.dsk", Bytes(100, 0), false);
    write_file(dir.file("two.zip"), zip.finish());
  }
  ProgramRun ls = run_command({"ls", "two.zip"}, "", dir.path().string());
  for (const std::string& text : {ls.out, ls.err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  }
  EXPECT_NE(ls.out.find("a\\x1B]0;x\\x07.dsk"), std::string::npos) << ls.out;
  ProgramRun get = run_command({"get", "two.zip", "FIRST"}, "", dir.path().string());
  EXPECT_EQ(get.exit_code, 1);
  EXPECT_EQ(get.err.find('\x1b'), std::string::npos) << get.err;

  write_file(dir.file("disk.dsk"), one_file_image());
  ASSERT_EQ(run_command({"unpack", "disk.dsk", "folder"}, "", dir.path().string()).exit_code, 0);
  std::string manifest = text_of(read_file(dir.file("folder/manifest.json")));
  std::size_t system = manifest.find("\"system\": \"");
  ASSERT_NE(system, std::string::npos) << manifest;
  manifest.insert(system + 11, "\\u001b[31m");
  write_file(dir.file("folder/manifest.json"), manifest);
  write_file(dir.file("folder/x\x1b[2Jy"), Bytes(10, 1));
  ProgramRun pack = run_command({"pack", "folder", "out.dsk"}, "", dir.path().string());
  EXPECT_NE(pack.exit_code, 0);
  const std::string separator = testing_windows_build() ? "\\" : "/";
  EXPECT_EQ(pack.err, "dskutil: folder" + separator +
                          "manifest.json: system: '\\x1B[31mSAMDOS or MasterDos' is not SAMDOS or "
                          "MasterDos\n");
  // A folder without a manifest: its entries' names as pack's messages show them (a name that
  // Windows, and so wine, would show in its own way).
  if (testing_windows_build()) return;
  fs::create_directory(dir.path() / "plain");
  fs::create_directory(dir.path() / "plain" / "d\x1b[2J");
  ProgramRun plain = run_command({"pack", "plain", "plain.dsk"}, "", dir.path().string());
  EXPECT_EQ(plain.err, "dskutil: plain: d\\x1B[2J: not a regular file; left out\n");
}

// Files written into a target folder never follow a symbolic link there: -f replaces the link
// itself, and nothing is written outside the folder.
TEST(HostFaults, WritesIntoAFolderNeverFollowALinkThere) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image("abc"));
  write_file(dir.file("victim.txt"), std::string("victim"));
  fs::create_directory(dir.path() / "u1");
  fs::create_symlink("../victim.txt", dir.path() / "u1" / "abc");
  fs::create_symlink("../made.json", dir.path() / "u1" / "manifest.json");
  ASSERT_EQ(run_command({"unpack", "-f", "disk.dsk", "u1"}, "", dir.path().string()).exit_code, 0);
  EXPECT_EQ(text_of(read_file(dir.file("victim.txt"))), "victim");
  EXPECT_FALSE(fs::exists(dir.path() / "made.json"));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "u1" / "abc"));
  EXPECT_FALSE(fs::is_symlink(dir.path() / "u1" / "manifest.json"));
  EXPECT_EQ(read_file(dir.file("u1/abc")), pattern_bytes(3000, 1));

  fs::create_directory(dir.path() / "g");
  fs::create_symlink("../victim.txt", dir.path() / "g" / "abc");
  ASSERT_EQ(run_command({"get", "-f", "-C", "g", "disk.dsk", "abc"}, "", dir.path().string())
                .exit_code,
            0);
  EXPECT_EQ(text_of(read_file(dir.file("victim.txt"))), "victim");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "g" / "abc"));
  EXPECT_EQ(read_file(dir.file("g/abc")), pattern_bytes(3000, 1));
}

// A link planted as a folder on the way is never followed: not by get -C, not by get into the
// current folder, not by unpack -f. The write is refused, naming the link, and nothing lands
// where it leads.
TEST(HostFaults, AFolderLinkOnTheWayIsNeverFollowed) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  TempDir dir;
  subdirectory_image().save(dir.file("dir.mgt"));
  fs::create_directory(dir.path() / "victim");
  for (const char* folder : {"out", "u", "here"}) {
    fs::create_directory(dir.path() / folder);
    fs::create_symlink("../victim", dir.path() / folder / "subdir");
  }
  struct Run {
    std::vector<std::string> command;
    std::string folder;  // where the link was planted; the command runs in "here"'s own
  };
  const std::vector<Run> runs = {
      {{"get", "-C", "out", "dir.mgt", "subdir"}, "out"},
      {{"get", "-f", "-C", "out", "dir.mgt", "subdir"}, "out"},
      {{"get", "-f", "../dir.mgt", "subdir"}, "here"},
      {{"unpack", "-f", "dir.mgt", "u"}, "u"},
  };
  for (const Run& planted : runs) {
    fs::path cwd = planted.folder == "here" ? dir.path() / "here" : dir.path();
    ProgramRun run = run_command(planted.command, "", cwd.string());
    EXPECT_EQ(run.exit_code, 1) << planted.command[0];
    EXPECT_NE(run.err.find("subdir' is a symbolic link; nothing is written through it"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path() / "victim")) << planted.command[0];
    EXPECT_TRUE(fs::is_symlink(dir.path() / planted.folder / "subdir"));
  }
}

// The clean-up of interrupted changes removes only the temporary files this program makes.
TEST(HostFaults, OtherFilesBesideAnImageAreNeverTakenForItsTemporaries) {
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  write_file(dir.file("host"), pattern_bytes(100, 2));
  const std::vector<std::string> kept = {".disk.dsk.backup", ".disk.dsk.Ab12Cd", "disk.dsk.123-4.tmp",
                                         "disk.dsk.orig"};
  for (const std::string& name : kept) write_file(dir.file(name), std::string("mine"));
  ProgramRun run = run_command({"put", "disk.dsk", "host"}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  for (const std::string& name : kept) EXPECT_TRUE(file_exists(dir.file(name))) << name;
}

// A FIFO given as an image is refused at once, and the batch goes on past it.
TEST(HostFaults, AFifoGivenAsAnImageIsRefusedWithoutBlocking) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  write_file(dir.file("p.dsk"), one_file_image());
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ProgramRun ls = run_command({"ls", "p.dsk", "fifo", "p.dsk"}, "", dir.path().string());
  EXPECT_EQ(ls.exit_code, 1);
  EXPECT_EQ(ls.err, "dskutil: fifo: not a disk image: not a regular file\n");
  EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n') > 4, true) << ls.out;
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"put", "fifo", "p.dsk"}, {"info", "fifo"},
                                             {"get", "fifo", "FIRST"}, {"rm", "fifo", "FIRST"}}) {
    ProgramRun run = run_command(command, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << command[0];
    EXPECT_EQ(run.err, "dskutil: fifo: not a disk image: not a regular file\n") << command[0];
  }
}

// A change keeps the image's owner, group and mode; an image with other hard links is said to
// have them; list -o keeps an existing file unless -f.
TEST(HostFaults, AChangeKeepsTheImagesFileAndSaysWhatItCannotKeep) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX owners and links";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  write_file(dir.file("host"), pattern_bytes(100, 3));
  chmod(dir.file("disk.dsk").c_str(), 0640);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.file("disk.dsk").c_str(), 12345, 23456), 0);
  }
  ASSERT_EQ(run_command({"put", "disk.dsk", "host"}, "", dir.path().string()).exit_code, 0);
  struct stat info;
  ASSERT_EQ(stat(dir.file("disk.dsk").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 23456u);
  }

  ASSERT_EQ(link(dir.file("disk.dsk").c_str(), dir.file("other.dsk").c_str()), 0);
  ProgramRun rm = run_command({"rm", "disk.dsk", "host"}, "", dir.path().string());
  EXPECT_EQ(rm.exit_code, 0);
  EXPECT_EQ(rm.err,
            "dskutil: disk.dsk: warning: the image has 1 other hard link, which keeps the old "
            "image\n");

  write_file(dir.file("disk.dsk"), FixtureImage().bytes());
  write_file(dir.file("prog.bas"), std::string("10 PRINT 1\n"));
  ASSERT_EQ(run_command({"put", "--basic", "disk.dsk", "prog.bas"}, "", dir.path().string())
                .exit_code,
            0);
  write_file(dir.file("out.txt"), std::string("mine"));
  ProgramRun list = run_command({"list", "-o", "out.txt", "disk.dsk", "prog.bas"}, "",
                                dir.path().string());
  EXPECT_EQ(list.exit_code, 1);
  EXPECT_EQ(list.err, "dskutil: disk.dsk: prog.bas: 'out.txt' exists; -f replaces it\n");
  EXPECT_EQ(text_of(read_file(dir.file("out.txt"))), "mine");
  EXPECT_EQ(run_command({"list", "-f", "-o", "out.txt", "disk.dsk", "prog.bas"}, "",
                        dir.path().string())
                .exit_code,
            0);
  EXPECT_EQ(text_of(read_file(dir.file("out.txt"))), "   10 PRINT 1\n");
}

}  // namespace
