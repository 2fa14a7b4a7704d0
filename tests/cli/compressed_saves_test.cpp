// End-to-end tests of compressed saves through every reader of the built program: get, cat,
// list and the menu's L give the content LOAD would put in memory, --stored the bytes as
// stored; ls and info mark them; check calls a whole one sound and a damaged one an error
// naming it; unpack, pack and cp keep every stored byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>

#include "fs/basic_file.h"
#include "tests/support/basic_fixture.h"
#include "tests/support/compressed_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Disk {
  TempDir dir;
  ProgramRun run(const std::vector<std::string>& args) const {
    return run_command(args, "", dir.path().string());
  }
  // A file's bytes as `get -o -` writes them, with more options before the image.
  Bytes get(const std::string& image, const std::string& name, const std::string& option = "") const {
    std::vector<std::string> args = {"get", "-o", "-"};
    if (!option.empty()) args.push_back(option);
    args.insert(args.end(), {image, name});
    ProgramRun got = run(args);
    EXPECT_EQ(got.exit_code, 0) << name << ": " << got.err;
    return bytes_of(got.raw_out);
  }
};

// Every kind of compressed save, each as its content and its stored bytes, on disk.dsk.
std::vector<StoredSave> save_every_kind(const Disk& disk) {
  std::mt19937 random(2025);
  FixtureImage image;
  std::vector<StoredSave> saves = store_every_kind(image, random);
  image.save(disk.dir.file("disk.dsk"));
  return saves;
}

TEST(CompressedReaders, EveryKindReadsAsItsContentAndIsListedAndCheckedSound) {
  Disk disk;
  std::vector<StoredSave> saves = save_every_kind(disk);
  nlohmann::json listed = nlohmann::json::parse(disk.run({"ls", "--json", "disk.dsk"}).out)["files"];
  ProgramRun text = disk.run({"ls", "disk.dsk"});
  ASSERT_EQ(listed.size(), saves.size());
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const StoredSave& save = saves[i];
    SCOPED_TRACE(save.name);
    EXPECT_EQ(disk.get("disk.dsk", save.name), save.content);
    EXPECT_EQ(bytes_of(disk.run({"cat", "disk.dsk", save.name}).raw_out), save.content);
    EXPECT_EQ(disk.get("disk.dsk", save.name, "--stored"), save.stored);
    EXPECT_EQ(bytes_of(disk.run({"cat", "--stored", "disk.dsk", save.name}).raw_out), save.stored);
    // A whole save loses nothing to a salvage.
    ProgramRun salvaged = disk.run({"get", "--salvage", "-o", "-", "disk.dsk", save.name});
    EXPECT_EQ(salvaged.exit_code, 0);
    EXPECT_EQ(salvaged.err, "");
    EXPECT_EQ(listed[i]["length"], save.content.size());
    EXPECT_EQ(listed[i]["compressed"], save.mode == SaveMode::kNibbles ? 3 : 2);
    EXPECT_EQ(listed[i]["stored_bytes"], save.stored.size());
    EXPECT_EQ(listed[i]["sectors"], save.sectors);
    // The text row: the length in memory, the sectors, and C among the flags.
    std::string row = text.out.substr(text.out.find("\n" + save.name + " ") + 1);
    row = row.substr(0, row.find('\n'));
    EXPECT_NE(row.find(" " + std::to_string(save.content.size()) + " "), std::string::npos) << row;
    EXPECT_NE(row.find(" C "), std::string::npos) << row;
  }
  ProgramRun info = disk.run({"info", "disk.dsk"});
  EXPECT_NE(info.out.find("\ncompressed saves 11\n"), std::string::npos) << info.out;
  EXPECT_EQ(nlohmann::json::parse(disk.run({"info", "--json", "disk.dsk"}).out)["compressed_saves"], 11);
  ProgramRun check = disk.run({"check", "disk.dsk"});
  EXPECT_EQ(check.out, "disk.dsk: no problems found\n");
  EXPECT_EQ(check.exit_code, 0);
  ProgramRun repair = disk.run({"repair", "disk.dsk"});
  EXPECT_EQ(repair.out, "disk.dsk: nothing to mend\n");
}

// unpack keeps the stored bytes and says so in the manifest, pack gives them back byte for
// byte, cp copies them as stored: each copy reads as the same content and checks clean.
TEST(CompressedReaders, UnpackPackAndCpKeepEveryStoredByte) {
  Disk disk;
  std::vector<StoredSave> saves = save_every_kind(disk);
  ProgramRun unpacked = disk.run({"unpack", "disk.dsk", "folder"});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  nlohmann::json manifest =
      nlohmann::json::parse(read_file(disk.dir.file("folder/manifest.json")))["files"];
  for (std::size_t i = 0; i < saves.size(); ++i) {
    EXPECT_EQ(read_file(disk.dir.file("folder/" + saves[i].name)), saves[i].stored) << saves[i].name;
    EXPECT_EQ(manifest[i]["compressed"], saves[i].mode == SaveMode::kNibbles ? 3 : 2) << saves[i].name;
  }
  ProgramRun packed = disk.run({"pack", "folder", "packed.dsk"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  ASSERT_EQ(disk.run({"new", "copies.dsk"}).exit_code, 0);
  ProgramRun copied = disk.run({"cp", "disk.dsk", "*", "copies.dsk"});
  ASSERT_EQ(copied.exit_code, 0) << copied.err;
  for (const char* image : {"packed.dsk", "copies.dsk"}) {
    SCOPED_TRACE(image);
    EXPECT_EQ(disk.run({"check", image}).out, std::string(image) + ": no problems found\n");
    for (const StoredSave& save : saves) {
      EXPECT_EQ(disk.get(image, save.name, "--stored"), save.stored) << save.name;
      EXPECT_EQ(disk.get(image, save.name), save.content) << save.name;
    }
  }
  // The disk itself comes back: packing what unpack wrote gives the same bytes.
  EXPECT_EQ(read_file(disk.dir.file("packed.dsk")), read_file(disk.dir.file("disk.dsk")));
}

// The menu's L writes what LOAD would put in memory, so that its Length line is the length of
// what it wrote.
TEST(CompressedReaders, TheMenusLoadWritesTheContent) {
  Disk disk;
  std::vector<StoredSave> saves = save_every_kind(disk);
  const StoredSave& code = saves[0];
  ProgramRun run = run_program("o\ndisk.dsk\nl\nCODE\nout.bin\nq\n", disk.dir.path().string());
  EXPECT_NE(run.out.find("Filename CODE       Length " + std::to_string(code.content.size()) + " "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(disk.dir.file("out.bin")), code.content);
}

// An erased compressed save is recoverable, and undelete brings it back whole.
TEST(CompressedReaders, UndeleteBringsBackAnErasedCompressedSave) {
  Disk disk;
  std::vector<StoredSave> saves = save_every_kind(disk);
  ASSERT_EQ(disk.run({"rm", "disk.dsk", "UNITS4"}).exit_code, 0);
  nlohmann::json erased = nlohmann::json::parse(disk.run({"ls", "-a", "--json", "disk.dsk"}).out)["files"];
  EXPECT_EQ(erased[10]["recoverable"], true);
  ProgramRun back = disk.run({"undelete", "disk.dsk", "UNITS4"});
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(disk.get("disk.dsk", "UNITS4"), saves[10].content);
  EXPECT_EQ(disk.run({"check", "disk.dsk"}).out, "disk.dsk: no problems found\n");
}

// A BASIC program saved compressed lists as its plain copy does.
TEST(CompressedReaders, AProgramSavedCompressedListsAsItsPlainCopy) {
  Disk disk;
  Bytes program = basic_program({{10, BasicBody().keyword("PRINT").text("\"").text(std::string(300, '=')).text("\"").bytes()},
                                 {20, BasicBody().keyword("GO TO").number("10").bytes()}});
  Bytes data = basic_file_data(program);
  FixtureImage image;
  image.add_file(0, "PLAIN", data, FixtureImage::data_sectors(file_sector_count(data.size())), kTypeBasic);
  std::size_t used = file_sector_count(data.size());
  add_compressed_file(image, 1, "PACKED", kTypeBasic, data, compress_bytes(data), SaveMode::kBytes, 1, used);
  for (int index : {0, 1})
    set_entry_page_form(image.slot(index), kEntryBasicProgramEnd, static_cast<std::uint32_t>(program.size()));
  image.save(disk.dir.file("disk.dsk"));
  ProgramRun plain = disk.run({"list", "disk.dsk", "PLAIN"});
  ProgramRun packed = disk.run({"list", "disk.dsk", "PACKED"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed.out, plain.out);
  EXPECT_EQ(packed.err, "");
}

// Stored bytes cut short by the chain's end, and a chain broken by a link off the disk: check
// names each as an error in the words get refuses it with; a salvage copies its stored bytes
// as far as the chain goes, saying so; --stored copies those of the whole chain.
TEST(CompressedReaders, ADamagedSaveIsAnErrorNamingItAndSalvageKeepsItsStoredBytes) {
  Disk disk;
  std::mt19937 random(9);
  Bytes content = random_content(20000, random);
  Bytes stored = compress_bytes(content);
  std::size_t sectors = file_sector_count(stored.size());
  ASSERT_GE(sectors, 4u);
  FixtureImage image;
  add_compressed_file(image, 0, "CUT", kTypeCode, content, stored, SaveMode::kBytes);
  add_compressed_file(image, 1, "BROKEN", kTypeCode, content, stored, SaveMode::kBytes, 1, sectors);
  SectorList cut = FixtureImage::data_sectors(sectors, 0), broken = FixtureImage::data_sectors(sectors, sectors);
  image.set_link(cut[1], {0, 0});
  set_entry_sector_count(image.slot(0), 2);
  for (std::size_t i = 2; i < sectors; ++i) image.set_map_bit(0, cut[i], false);
  image.set_link(broken[1], {90, 1});
  image.save(disk.dir.file("disk.dsk"));

  const std::string cut_words = "the compressed data ends before the file does";
  const std::string broken_words = "the link after track " + std::to_string(broken[1].first) +
                                   " sector " + std::to_string(broken[1].second) +
                                   " names no sector (track 90 sector 1); the chain has 2 sectors "
                                   "where the length needs 3";
  ProgramRun check = disk.run({"check", "disk.dsk"});
  EXPECT_EQ(check.out, "disk.dsk: CUT: error: " + cut_words + "\n" +
                           "disk.dsk: BROKEN: error: " + broken_words + "\n" +
                           "disk.dsk: 2 errors, 0 warnings, 0 notes\n");
  ProgramRun json = disk.run({"check", "--json", "disk.dsk"});
  EXPECT_EQ(nlohmann::json::parse(json.out)["findings"][0]["code"], "compressed_damaged");

  ProgramRun got = disk.run({"get", "disk.dsk", "CUT", "BROKEN"});
  EXPECT_EQ(got.exit_code, 1);
  EXPECT_EQ(got.err, "dskutil: disk.dsk: CUT: " + cut_words +
                         "; nothing is copied (--salvage copies what can be read)\n"
                         "dskutil: disk.dsk: BROKEN: " + broken_words +
                         "; nothing is copied (--salvage copies what can be read)\n");
  EXPECT_FALSE(file_exists(disk.dir.file("CUT")));

  ProgramRun salvaged = disk.run({"get", "--salvage", "disk.dsk", "CUT", "BROKEN"});
  EXPECT_EQ(salvaged.exit_code, 1);
  EXPECT_EQ(salvaged.err, "dskutil: disk.dsk: CUT: " + cut_words +
                              "; it was saved compressed, and its 1011 stored bytes are kept as "
                              "they are stored, not decoded\n"
                              "dskutil: disk.dsk: BROKEN: " + broken_words +
                              "; it was saved compressed, and its 1011 stored bytes before the "
                              "break are kept as they are stored, not decoded\n");
  Bytes first_two(stored.begin(), stored.begin() + 1011);
  EXPECT_EQ(read_file(disk.dir.file("CUT")), first_two);
  EXPECT_EQ(read_file(disk.dir.file("BROKEN")), first_two);
  // As stored, the cut file is whole: its chain ends properly.
  EXPECT_EQ(disk.get("disk.dsk", "CUT", "--stored"), first_two);
  EXPECT_EQ(disk.run({"list", "disk.dsk", "CUT"}).err,
            "dskutil: disk.dsk: CUT: not a BASIC program (CODE); nothing is listed\n");
  ProgramRun loaded = run_program("o\ndisk.dsk\nl\nCUT\nout.bin\nq\n", disk.dir.path().string());
  EXPECT_NE(loaded.out.find("Sorry, the file's sector chain is damaged\n"), std::string::npos);
}

}  // namespace
