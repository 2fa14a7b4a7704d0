// End-to-end tests of the host files a command reads: a FIFO given wherever a command takes an
// image is refused at once, without waiting for a writer and without holding any image's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fifo_release.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

Bytes one_file_image() {
  FixtureImage image;
  image.add_file(0, "FIRST", pattern_bytes(3000, 1), FixtureImage::data_sectors(6));
  return image.bytes();
}

// Every command that reads an image, with a FIFO in the image's place: the source or the
// destination of cp, screen's and list's image, and the rest. Each says so at once, and the
// image beside it is as it was.
TEST(HostReads, AFifoInAnImagesPlaceIsRefusedAtOnceByEveryCommand) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const Bytes image = read_file(dir.file("disk.dsk"));
  const std::string refused = "dskutil: fifo: not a disk image: not a regular file\n";
  const std::vector<std::vector<std::string>> commands = {
      {"screen", "fifo", "FIRST"},         {"list", "fifo", "FIRST"},
      {"cat", "fifo", "FIRST"},            {"map", "fifo"},
      {"check", "fifo"},                   {"unpack", "fifo", "out"},
      {"convert", "fifo", "copy.dsk"},     {"cp", "fifo", "FIRST", "disk.dsk"},
      {"cp", "disk.dsk", "FIRST", "fifo"}, {"label", "fifo", "NEW"},
      {"mkdir", "fifo", "games"},          {"attr", "--protected", "fifo", "FIRST"},
      {"repair", "fifo"},                  {"undelete", "fifo", "FIRST"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command.back());
    FifoRelease release(dir.file("fifo"), 50);
    ProgramRun run = run_command(command, "", dir.path().string());
    EXPECT_FALSE(release.released()) << "it waited for a writer";
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(dir.file("disk.dsk")), image);
  EXPECT_FALSE(file_exists(dir.file("copy.dsk")));
  EXPECT_FALSE(file_exists(dir.file("out")));
}

// A put whose file is a FIFO with no writer is refused before the image is locked: a put of an
// ordinary file to the same image, started while the first one runs, is never held up by it.
TEST(HostReads, APutOfAFifoHoldsUpNoOtherChangeOfTheImage) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX FIFOs";
  TempDir dir;
  write_file(dir.file("disk.dsk"), one_file_image());
  write_file(dir.file("host"), pattern_bytes(500, 2));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  FifoRelease release(dir.file("fifo"), 50);
  ProgramRun fifo;
  std::thread first([&] { fifo = run_command({"put", "disk.dsk", "fifo"}, "", dir.path().string()); });
  ProgramRun second = run_command({"put", "disk.dsk", "host"}, "", dir.path().string());
  first.join();
  EXPECT_FALSE(release.released()) << "a put waited for a writer";
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(fifo.exit_code, 1);
  EXPECT_EQ(fifo.err, "dskutil: disk.dsk: fifo: not a regular file\n"
                      "dskutil: disk.dsk: the image is left as it was\n");
  ProgramRun cat = run_command({"cat", "disk.dsk", "host"}, "", dir.path().string());
  EXPECT_EQ(cat.exit_code, 0) << cat.err;
}

}  // namespace
