// End-to-end tests of the one-shot commands over many images at once: batches of images, their
// path lists from standard input, the images that cannot be read among them, and the progress
// line on a terminal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using nlohmann::json;

// Images of every directory length and system, bootable and not, with unreadable ones between
// them: each image follows one whose directory was longer or shorter, in the one block a batch
// reads them into.
std::vector<std::string> varied_images(const TempDir& dir) {
  FixtureImage samdos;
  samdos.set_kind(kSamdosKind);
  samdos.add_file(0, "ONE", pattern_bytes(1200, 1), FixtureImage::data_sectors(3));
  samdos.add_file(1, "TWO", pattern_bytes(40, 2), FixtureImage::data_sectors(1, 3));
  samdos.save(dir.file("samdos.dsk"));

  // 10 directory tracks: files in slots of tracks 0 and 7, and a boot file in track 4 sector 1.
  FixtureImage long_directory;
  long_directory.set_kind(6).set_disk_name("LONG");
  Bytes boot = pattern_bytes(600, 3);
  std::copy_n("BOOT", 4, boot.begin() + (kBootMarkOffset - 9));
  SectorList boot_sectors = {{4, 1}, {10, 1}};
  long_directory.add_file(0, "BOOTER", boot, boot_sectors);
  long_directory.add_file(145, "DEEP", pattern_bytes(3000, 4), FixtureImage::data_sectors(6, 70));
  long_directory.set_kind(6);
  long_directory.save(dir.file("long.dsk"));

  FixtureImage erased;
  erased.set_disk_name("GONE");
  erased.add_entry(0, 0, "ERASED", 1, 100);
  erased.add_file(1, "KEPT", pattern_bytes(10, 5), FixtureImage::data_sectors(1));
  erased.save(dir.file("erased.dsk"));

  FixtureImage bdos;
  bdos.set_kind(35);
  std::copy_n(kBdosMark, 4, &bdos.disk().bytes[kEntryBdosMark]);
  bdos.save(dir.file("bdos.dsk"));

  FixtureImage().save(dir.file("blank.dsk"));
  write_file(dir.file("short.dsk"), pattern_bytes(kImageSize - 512, 6));
  std::filesystem::create_directory(dir.path() / "folder.dsk");
  return {"long.dsk", "samdos.dsk", "short.dsk", "erased.dsk", "missing.dsk",
          "bdos.dsk", "folder.dsk", "long.dsk",  "blank.dsk"};
}

TEST(Batch, OneCallOverManyImagesSaysWhatOneCallPerImageSays) {
  TempDir dir;
  const std::vector<std::string> images = varied_images(dir);
  const std::string cwd = dir.path().string();
  const std::vector<std::vector<std::string>> commands = {
      {"ls", "--json"}, {"ls", "-a", "--json"}, {"info", "--json"}, {"check", "--json"},
      {"check"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(lines_text(command));
    ProgramRun each;
    for (const std::string& image : images) {
      std::vector<std::string> args = command;
      args.push_back(image);
      ProgramRun run = run_command(args, "", cwd);
      each.out += run.out;
      each.err += run.err;
      each.exit_code = std::max(each.exit_code, run.exit_code);
    }
    ASSERT_EQ(each.exit_code, 1) << "three of the images cannot be read";

    std::vector<std::string> args = command;
    args.insert(args.end(), images.begin(), images.end());
    ProgramRun all = run_command(args, "", cwd);
    EXPECT_EQ(all.out, each.out);
    EXPECT_EQ(all.err, each.err);
    EXPECT_EQ(all.exit_code, 1);

    // The same list from standard input, given in two parts around a path on the line.
    std::vector<std::string> from_input = command;
    from_input.insert(from_input.end(), {"-", images.back()});
    std::vector<std::string> listed(images.begin(), images.end() - 1);
    ProgramRun piped = run_command(from_input, lines_text(listed), cwd);
    EXPECT_EQ(piped.out, each.out);
    EXPECT_EQ(piped.err, each.err);
    EXPECT_EQ(piped.exit_code, 1);
  }
}

// Lines of the list that name no file as given: the batch reports each and goes on.
TEST(Batch, PathListLinesThatNameNoImageAreReportedAndTheRestListed) {
  TempDir dir;
  FixtureImage().set_disk_name("A").save(dir.file("a.dsk"));
  const std::string cwd = dir.path().string();
  // A zero byte cannot be part of a host path: the line is not cut short at it, to open a.dsk;
  // the message shows it escaped, as every byte of a path that a terminal would act on.
  std::string list = std::string("a.dsk\0.bak\n", 11) + " a.dsk\n\r\n\na.dsk\r\n";
  ProgramRun run = run_command({"info", "--json", "-"}, list, cwd);
  EXPECT_EQ(run.exit_code, 1);
  std::string error_of_zero_byte = "cannot open: a host path has no zero byte";
  EXPECT_EQ(run.err, "dskutil: a.dsk\\x00.bak: " + error_of_zero_byte +
                         "\ndskutil:  a.dsk: cannot open: No such file or directory\n");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(run.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "{\"image\":\"a.dsk\\u0000.bak\",\"error\":\"" + error_of_zero_byte + "\"}");
  EXPECT_TRUE(lines[2].starts_with("{\"image\":\"a.dsk\",\"system\":\"MasterDos\",\"label\":\"A\""))
      << lines[2];
}

// Images that cannot be listed are reported one by one; the others are still listed.
TEST(Batch, EachImageThatCannotBeReadIsReportedAndTheRestListed) {
  TempDir dir;
  FixtureImage().save(dir.file("good.dsk"));
  write_file(dir.file("short.dsk"), Bytes(1000, 0));
  write_file(dir.file("long.dsk"), Bytes(kImageSize + 1, 0));
  std::filesystem::create_directory(dir.path() / "folder.dsk");
  const std::vector<std::string> images = {"good.dsk", "short.dsk", "missing.dsk", "long.dsk",
                                           "folder.dsk"};
  for (const char* command : {"ls", "info"}) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), images.begin(), images.end());
    ProgramRun run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_TRUE(run.out.starts_with("good.dsk:\n")) << run.out;
    EXPECT_EQ(run.out.find("short.dsk"), std::string::npos) << run.out;
    std::vector<std::string> errors = lines_of(run.err);
    ASSERT_EQ(errors.size(), 4u) << run.err;
    EXPECT_EQ(errors[0], "dskutil: short.dsk: not a disk image: 1000 bytes, where an image has 819200");
    EXPECT_TRUE(errors[1].starts_with("dskutil: missing.dsk: cannot open")) << errors[1];
    EXPECT_EQ(errors[2], "dskutil: long.dsk: not a disk image: 819201 bytes, where an image has 819200");
    EXPECT_TRUE(errors[3].starts_with("dskutil: folder.dsk: ")) << errors[3];

    // With --json every image has its line, the failed ones with their error.
    args.insert(args.begin() + 1, "--json");
    run = run_command(args, "", dir.path().string());
    EXPECT_EQ(run.exit_code, 1);
    std::vector<json> objects = json_lines(run.out);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_FALSE(objects[0].contains("error"));
    EXPECT_EQ(objects[1], json::parse(R"({"image":"short.dsk",
        "error":"not a disk image: 1000 bytes, where an image has 819200"})"));
    for (std::size_t i = 1; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]["image"], images[i]);
      EXPECT_EQ(objects[i].size(), 2u) << objects[i];
    }
  }
}

TEST(Batch, PathsFromStandardInputAndBlocksHeadedByPath) {
  TempDir dir;
  FixtureImage().save(dir.file("a.dsk"));
  FixtureImage().set_disk_name("B").save(dir.file("b.dsk"));
  ProgramRun run = run_command({"ls", "-"}, "a.dsk\r\n\nb.dsk", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "a.dsk:\nSAMDOS or MasterDos disk, no label\n0 files, 80 free slots, 0 K used, 780 K free\n"
            "\nb.dsk:\nMasterDos disk, label B\n0 files, 80 free slots, 0 K used, 780 K free\n");
  run = run_command({"info", "--json", "-"}, "a.dsk\nb.dsk\n", dir.path().string());
  std::vector<json> objects = json_lines(run.out);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1]["image"], "b.dsk");
  EXPECT_EQ(objects[1]["label"], "B");
}

// Standard error here is a pipe: however long the batch, no progress line is written to it.
TEST(Batch, NoProgressLineWhenStandardErrorIsNotATerminal) {
  TempDir dir;
  FixtureImage().save(dir.file("a.dsk"));
  std::vector<std::string> args = {"ls", "--json"};
  args.insert(args.end(), 400, "a.dsk");
  ProgramRun run = run_command(args, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  run = run_command({"info", "-"}, lines_text(std::vector<std::string>(400, "a.dsk")),
                    dir.path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
}

#if !defined(_WIN32)

// The program with its standard error on a pseudo-terminal, its standard output to
// /dev/null and its standard input from a pipe the test writes.
class ProgressSession {
 public:
  ProgressSession(const std::vector<std::string>& args, const std::string& cwd) {
    if (std::getenv("DSKUTIL_EMULATOR") != nullptr) return;  // native builds only
    int input[2];
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0 || pipe2(input, O_CLOEXEC) != 0)
      return;
    std::string program = program_path();
    std::vector<char*> argv = {program.data()};
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(input[0], 0);
      dup2(null, 1);
      dup2(slave_, 2);
      close(master_);
      close(slave_);
      close(null);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(input[0]);
    input_ = input[1];
    close(slave_);
    slave_ = -1;
  }

  ~ProgressSession() {
    close_input();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }

  void write_input(const std::string& text) {
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // What the program wrote to standard error by the time `seen` matches it (or 10 s pass).
  std::string read_until(const std::regex& seen) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::regex_search(screen_, seen) && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return screen_;
  }

  // Waits for the program to end and takes the rest of what it wrote; returns the exit status.
  int wait_exit() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    for (char buffer[4096];;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) break;
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  int input_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string screen_;
};

// Every line drawn over the one before it with a carriage return, then blanked out with spaces
// as long as the longest line: nothing is left on the terminal.
void expect_drawn_then_erased(const std::string& screen, const std::string& line_pattern) {
  std::smatch drawn;
  ASSERT_TRUE(std::regex_match(screen, drawn,
                               std::regex("((\\r" + line_pattern + " *)+)\\r( +)\\r")))
      << screen;
  std::size_t longest = 0;
  std::string lines = drawn[1].str();
  for (std::size_t start = 1, end; start <= lines.size(); start = end + 1) {
    end = std::min(lines.find('\r', start), lines.size());
    longest = std::max(longest, end - start);
  }
  EXPECT_EQ(drawn[3].length(), longest) << screen;
}

TEST(Batch, ProgressLineOnATerminalCountsImagesAndIsErasedWhenDone) {
  TempDir dir;
  FixtureImage().save(dir.file("a.dsk"));
  std::vector<std::string> args = {"ls", "--json"};
  args.insert(args.end(), 400, "a.dsk");
  ProgressSession session(args, dir.path().string());
  if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";
  EXPECT_EQ(session.wait_exit(), 0);
  expect_drawn_then_erased(session.screen(), "\\d+ of 400 images, \\d+ per second");

  // A batch of a few hundred images or fewer shows nothing.
  args.resize(2 + 300);
  ProgressSession short_batch(args, dir.path().string());
  EXPECT_EQ(short_batch.wait_exit(), 0);
  EXPECT_EQ(short_batch.screen(), "");
}

TEST(Batch, PathsFromStandardInputAreListedAsTheyArriveWithTheirCountSoFar) {
  TempDir dir;
  FixtureImage().save(dir.file("a.dsk"));
  ProgressSession session({"info", "--json", "-"}, dir.path().string());
  if (!session.started()) GTEST_SKIP() << "needs the native program and a pseudo-terminal";
  // The line shows once more than 300 images are done, while the list is still open: the
  // paths are taken as they come, not all gathered first.
  session.write_input(lines_text(std::vector<std::string>(301, "a.dsk")));
  std::string shown = session.read_until(std::regex("\\r301 images, \\d+ per second"));
  EXPECT_TRUE(std::regex_match(shown, std::regex("\\r301 images, \\d+ per second"))) << shown;
  // An image that cannot be read: the line is erased for its message, and drawn again.
  session.write_input("missing.dsk\n" + lines_text(std::vector<std::string>(50, "a.dsk")));
  session.close_input();
  EXPECT_EQ(session.wait_exit(), 1);
  std::string screen = session.screen();
  std::string message = "dskutil: missing.dsk: cannot open: No such file or directory\r\n";
  std::size_t at = screen.find(message);
  ASSERT_NE(at, std::string::npos) << screen;
  expect_drawn_then_erased(screen.substr(0, at), "\\d+ images, \\d+ per second");
  expect_drawn_then_erased(screen.substr(at + message.size()), "\\d+ images, \\d+ per second");
}

#endif

}  // namespace
