// End-to-end tests of host paths with characters beyond ASCII, across the commands and the
// menu: images, folders and the host files written, named on the command line or read from
// standard input, and the names the menu is typed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixture_image.h"
#include "tests/support/output_text.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

const std::string kFolder = "Ünïcode";
const std::string kImage = kFolder + "/Größe-日本.dsk";
const std::string kSecondImage = kFolder + "/Zweite-二.dsk";
const std::string kOutFolder = "Ausgabe-出力";

const Bytes kText = {'h', 'e', 'l', 'l', 'o', '\n'};

// Two files, the second longer than a sector.
FixtureImage two_file_image(const std::string& label) {
  FixtureImage image;
  image.set_disk_name(label);
  image.add_file(0, "TEXT", kText, FixtureImage::data_sectors(1));
  image.add_file(1, "DATA", pattern_bytes(1500, 3), FixtureImage::data_sectors(3, 1));
  return image;
}

TEST(UnicodePaths, ImagesFoldersAndHostFilesNamedOnTheCommandLine) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / kFolder);
  std::filesystem::create_directory(dir.path() / kOutFolder);
  two_file_image("ETIKETT").save(dir.file(kImage));
  std::string cwd = dir.path().string();

  ProgramRun run = run_command({"ls", kImage}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("TEXT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DATA"), std::string::npos) << run.out;
  run = run_command({"info", "--json", kImage}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(json_lines(run.out).size(), 1u) << run.out;
  EXPECT_EQ(json_lines(run.out)[0]["image"], kImage);
  EXPECT_EQ(json_lines(run.out)[0]["files"], 2);

  run = run_command({"get", "-C", kOutFolder, kImage, "*"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(dir.file(kOutFolder + "/TEXT")), kText);
  EXPECT_EQ(read_file(dir.file(kOutFolder + "/DATA")), pattern_bytes(1500, 3));
  std::string copy = kFolder + "/Kopie-コピー.bin";
  run = run_command({"get", "-o", copy, kImage, "DATA"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file(copy)), pattern_bytes(1500, 3));
  run = run_command({"cat", kImage, "TEXT"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.raw_out, "hello\n");

  // The host file found as existing, and the paths in messages, are the ones given.
  run = run_command({"get", "-C", kOutFolder, kImage, "TEXT"}, "", cwd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: " + kImage + ": TEXT: '" + kOutFolder +
                         "/TEXT' exists; -f replaces it\n");
  run = run_command({"ls", kFolder + "/Fehlt-無い.dsk"}, "", cwd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with("dskutil: " + kFolder + "/Fehlt-無い.dsk: cannot open: "))
      << run.err;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{kFolder, kOutFolder}));
}

// Paths read for "-" are taken as UTF-8 too. A line that is not UTF-8 names no file on a
// system whose names are Unicode, and is never opened under a name guessed from its bytes;
// elsewhere it names the file of those bytes, which is missing here.
TEST(UnicodePaths, ImagePathsReadFromStandardInput) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / kFolder);
  two_file_image("EINS").save(dir.file(kImage));
  two_file_image("ZWEI").save(dir.file(kSecondImage));
  two_file_image("ERSATZ").save(dir.file(kFolder + "/G\xEF\xBF\xBD.dsk"));  // U+FFFD
  std::string cwd = dir.path().string();
  std::string input = kImage + "\r\n" + kFolder + "/G\xF6.dsk\n" + kSecondImage + "\n";

  ProgramRun run = run_command({"ls", "-"}, input, cwd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.out.starts_with(kImage + ":\n")) << run.out;
  EXPECT_NE(run.out.find("\n\n" + kSecondImage + ":\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ERSATZ"), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.starts_with("dskutil: " + kFolder + "/G\xF6.dsk: cannot open: "))
      << run.err;

  run = run_command({"info", "--json", "-"}, input, cwd);
  EXPECT_EQ(run.exit_code, 1);
  std::vector<nlohmann::json> lines = json_lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0]["image"], kImage);
  EXPECT_EQ(lines[0]["label"], "EINS");
  EXPECT_TRUE(lines[1].contains("error")) << lines[1];
  EXPECT_EQ(lines[2]["image"], kSecondImage);
  EXPECT_EQ(lines[2]["label"], "ZWEI");
}

// The menu's typed names are bytes of the ANSI code page on Windows (1252 under the tests'
// wine, where \xE9 is é) and plain bytes elsewhere, as they always were: the file the menu
// writes is the one a command names in Unicode.
TEST(UnicodePaths, MenuNamesKeepTheirCodePage) {
  TempDir dir;
  std::string typed = "caf\xE9.dsk";
  std::string host_name = testing_windows_build() ? "café.dsk" : typed;
  ProgramRun menu = run_program("n\nw\n" + typed + "\nq\n", dir.path().string());
  EXPECT_NE(menu.out.find("Save file as:OK\n"), std::string::npos) << menu.out;
  EXPECT_EQ(names_in(dir), std::set<std::string>{host_name});

  two_file_image("MENU").save(dir.file(host_name));
  menu = run_program("o\n" + typed + "\nd\nq\n", dir.path().string());
  EXPECT_NE(menu.out.find("Open file name:.DSK loaded\n"), std::string::npos) << menu.out;
  EXPECT_NE(menu.out.find("TEXT"), std::string::npos) << menu.out;
  ProgramRun run = run_command({"ls", host_name}, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("MENU"), std::string::npos) << run.out;
}

}  // namespace
