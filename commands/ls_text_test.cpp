// ls's text: columns, widths and what text may hold.
#include "commands/ls_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <sstream>
#include <utility>

#include "fs/allocation.h"
#include "fs/repair.h"
#include "fuzz/damaged_image.h"
#include "tests/support/fixture_image.h"

namespace {

// The JSON of ls and info built as a Json tree, field by field: what the writer must give
// byte for byte.
template <typename T>
Json optional_json(const std::optional<T>& value) {
  // Only an empty optional becomes null; a value of 0 stays the number 0. Both arms are made Json
  // so that the conditional has one type.
  return value ? Json(*value) : Json(nullptr);
}

// The comparison is of text, so the keys go in here in the very order in which write_file_json
// writes them. A field moved in one place has to move in the other.
Json reference_file_json(const FileInfo& file, bool show_erased) {
  Json object;
  object["slot"] = file.slot;
  // A name's own '/' is escaped too, so that it never reads as a path.
  std::string name;
  // Each escape here holds one backslash, which the dump doubles: a name A/B gives A\x2FB in the
  // tree and A\\x2FB in the text, as name_json writes it directly.
  for (char c : escape_name(trimmed_name(file.name))) name += c == '/' ? std::string("\\x2F") : std::string(1, c);
  object["name"] = name;
  object["path"] = file_path_text(file, false);
  // The top level is null, not an empty string.
  object["directory"] = file.directories.empty() ? Json(nullptr) : Json(directory_path_text(file));
  object["type"] = file.type;
  object["type_name"] = type_name(file.type);
  object["length"] = file.length;
  object["sectors"] = file.sectors;
  object["start"] = optional_json(file.start);
  object["execute"] = optional_json(file.execute.address);
  object["autorun"] = optional_json(file.execute.autorun_line);
  object["hidden"] = file.hidden;
  object["protected"] = file.is_protected;
  // A listing without erased entries has neither key, and an entry in use never has recoverable,
  // even with show_erased.
  if (show_erased) object["erased"] = file.erased;
  if (show_erased && file.erased) object["recoverable"] = file.recoverable;
  object["date"] = file.date ? Json(iso_date(*file.date)) : Json(nullptr);
  if (file.basic) {
    object["program_length"] = file.basic->program;
    object["variables_length"] = optional_json(file.basic->variables);
  }
  if (file.compressed != 0) {
    object["compressed"] = file.compressed;
    // Worked out here rather than with the writer's stored_bytes_of_sectors, so that a change in
    // that function shows up: 2 sectors give 2 * 510 - 9 = 1011.
    object["stored_bytes"] = file.sectors * 510 - 9;
  }
  return object;
}

// The head that both objects begin with, as write_disk_fields writes it; callers append their own
// fields after it.
Json reference_disk_json(const std::string& path, const DiskInfo& disk) {
  Json object{{"image", path}};
  object["system"] = file_system_name(disk.system);
  object["label"] = disk.label ? Json(escape_name(*disk.label)) : Json(nullptr);
  object["directory_tracks"] = disk.directory_tracks;
  return object;
}

Json reference_listing_json(const std::string& path, const DiskInfo& disk,
                            const std::vector<FileInfo>& files, bool show_erased) {
  Json object = reference_disk_json(path, disk);
  Json list = Json::array();
  for (const FileInfo& file : files) list.push_back(reference_file_json(file, show_erased));
  object["files"] = std::move(list);
  object["free_slots"] = disk.free_slots;
  object["free_sectors"] = disk.free_sectors;
  // Free space rounds down and used space rounds up, so 3 free sectors are 1 K free while 3 used
  // sectors are 2 K used.
  object["free_kib"] = disk.free_sectors / 2;
  object["used_sectors"] = disk.used_sectors;
  object["used_kib"] = (disk.used_sectors + 1) / 2;
  return object;
}

Json reference_info_json(const std::string& path, const DiskInfo& disk) {
  Json object = reference_disk_json(path, disk);
  object["serial"] = disk.serial ? Json(*disk.serial) : Json(nullptr);
  object["files"] = disk.files;
  object["compressed_saves"] = disk.compressed_saves;
  object["free_slots"] = disk.free_slots;
  object["free_sectors"] = disk.free_sectors;
  object["free_kib"] = disk.free_sectors / 2;
  object["used_sectors"] = disk.used_sectors;
  object["used_kib"] = (disk.used_sectors + 1) / 2;
  object["bootable"] = disk.bootable;
  return object;
}

// Compact text on one line, with UTF-8 left as it is. The replace handler puts U+FFFD for bytes
// that are not UTF-8; the default handler would throw on such a path from random_path instead of
// giving a text to compare.
std::string dumped(const Json& object) {
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Host paths of every kind: plain, with quotes and backslashes, controls, UTF-8 and bytes that
// are not UTF-8.
std::string random_path(std::mt19937& random) {
  static const char* const kPaths[] = {"disk.dsk", "a dir/\"quoted\".dsk", "C:\\disks\\x.dsk",
                                       "tab\there\n.dsk", "caf\xc3\xa9.dsk", "bad\xff\xc3.dsk",
                                       "del\x7f.dsk", ""};
  return kPaths[random() % std::size(kPaths)];
}

// Compares the writer with the reference for an image, as ls (with and without -a) and info
// see it.
void expect_json_as_reference(DiskImage& disk, const std::string& path) {
  DiskInfo info = disk_info(disk);
  // The one pass of disk_info gives what the passes of its own for each figure give.
  int free_slots = 0;
  // Counts the free slots by a walk of its own: the comparison adds 1 for a free slot and 0 for
  // any other.
  each_directory_slot(std::as_const(disk), [&](EntryView entry, int) {
    free_slots += entry_status(entry) == kStatusFree;
    return true;
  });
  EXPECT_EQ(info.files, static_cast<int>(list_files(disk, false).size()));
  EXPECT_EQ(info.free_slots, free_slots);
  EXPECT_EQ(info.free_sectors, free_sector_count(used_sector_map(disk)));
  EXPECT_EQ(info.directory_tracks, directory_tracks(disk));
  JsonWriter line;
  for (bool all : {false, true}) {
    std::vector<FileInfo> files = list_files(disk, all);
    // ls lists from directory_summary: the same disk and files as disk_info and list_files.
    DirectorySummary summary = directory_summary(disk, all);
    // Comparing the two as info objects checks all the figures of that report at once.
    EXPECT_EQ(dumped(reference_info_json(path, summary.disk)),
              dumped(reference_info_json(path, info)));
    Json listed = Json::array(), summarised = Json::array();
    for (const FileInfo& file : files) listed.push_back(reference_file_json(file, all));
    for (const FileInfo& file : summary.files) {
      summarised.push_back(reference_file_json(file, all));
      // The index is not part of the JSON, yet named_files and mark_recoverable pick files by it,
      // so it is added to both lists to be compared as well.
      summarised.back()["index"] = file.index;
    }
    for (std::size_t i = 0; i < files.size(); ++i) listed[i]["index"] = files[i].index;
    // A failed ASSERT leaves only this function; the calling test goes on with its next image.
    ASSERT_EQ(dumped(summarised), dumped(listed));
    // The same steps as mark_recoverable in ls.cpp, which the tests can't call. The owners are
    // found once for the disk and are needed only where erased entries are listed.
    std::vector<int> owners = all ? sector_owners(disk) : std::vector<int>{};
    for (FileInfo& file : files)
      if (file.erased) file.recoverable = !undelete_refusal(disk, file.index, owners);
    // One writer serves all three texts, so it must be emptied before each or the earlier object
    // would stay in front.
    line.clear();
    write_ls_json(line, path, info, files, all);
    ASSERT_EQ(line.text(), dumped(reference_listing_json(path, info, files, all)));
  }
  line.clear();
  write_info_json(line, path, info);
  ASSERT_EQ(line.text(), dumped(reference_info_json(path, info)));
}

TEST(FileListing, JsonWriterGivesTheReferenceOnRandomImages) {
  // A fixed seed gives the same images and paths on every run, so the seed in the trace is enough
  // to find a failure again.
  std::mt19937 random(5);
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    FixtureImage image = random_filled_image(seed);
    SCOPED_TRACE(seed);
    expect_json_as_reference(image.disk(), random_path(random));
    // The same disk with random bytes over some entries and the label: odd names, types,
    // lengths, dates and marks that end the directory early.
    for (int hit = static_cast<int>(random() % 40); hit > 0; --hit) {
      // Up to 39 hits fall on slots 0 to 79, each changing at most 29 bytes; a slot may be hit
      // more than once.
      DirectoryEntry entry = image.slot(static_cast<int>(random() % 80));
      for (int i = static_cast<int>(random() % 30); i > 0; --i)
        entry[random() % entry.size()] = static_cast<std::uint8_t>(random());
    }
    expect_json_as_reference(image.disk(), random_path(random));
  }
}

TEST(FileListing, JsonNumbersOfEveryLengthAsDumpWritesThem) {
  std::vector<std::uint64_t> numbers = {0, UINT64_MAX, UINT64_MAX - 1};
  // Numbers around each change of length: for 100 they are 99, 100, 101, 200 and 999. The bound
  // stops the loop after 10^18, whose last step to 10^19 still fits in 64 bits; the 20-digit
  // numbers come from the list above.
  for (std::uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10)
    for (std::uint64_t near : {power - 1, power, power + 1, 2 * power, 9 * power + power - 1})
      numbers.push_back(near);
  JsonWriter line;
  for (std::uint64_t number : numbers) {
    line.clear();
    line.begin_object();
    line.member("u", number);
    // The cast wraps large numbers to negative ones: UINT64_MAX is written as -1.
    line.member("s", static_cast<std::int64_t>(number));
    // Halved first so that the negation can't overflow: UINT64_MAX / 2 is INT64_MAX, whose
    // negative fits.
    line.member("n", -static_cast<std::int64_t>(number / 2));
    line.member("o", std::optional<std::uint32_t>(static_cast<std::uint32_t>(number)));
    line.member("f", number % 2 == 0);
    line.end_object();
    Json reference{{"u", number}, {"s", static_cast<std::int64_t>(number)},
                   {"n", -static_cast<std::int64_t>(number / 2)},
                   {"o", static_cast<std::uint32_t>(number)}, {"f", number % 2 == 0}};
    EXPECT_EQ(line.text(), dumped(reference)) << number;
  }
}

TEST(FileListing, JsonWriterGivesTheReferenceOnDamagedImages) {
  std::mt19937 random(11);
  FuzzCase fuzz;
  // The disk is allocated once and used by every round, so nothing after this makes sense if it
  // fails.
  ASSERT_TRUE(allocate_image(fuzz.disk));
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> input(static_cast<std::size_t>(random() % 6000));
    for (std::uint8_t& byte : input) byte = static_cast<std::uint8_t>(random());
    decode_fuzz_case(input, fuzz);
    SCOPED_TRACE(round);
    expect_json_as_reference(fuzz.disk, random_path(random));
  }
}

// The widest row a file with a 10-character name can have: the longest type name, length,
// sector count, start, autorun line, both flags and a date.
FileInfo widest_file() {
  FileInfo file;
  file.name = {'W', 'I', 'D', 'E', 'S', 'T', 'N', 'A', 'M', 'E'};
  file.type = 18;
  file.hidden = file.is_protected = true;
  file.length = 4243455;
  file.sectors = 65535;
  file.start = -16384;
  file.execute.autorun_line = 65534;
  file.date = FileDate{.year = 2155, .month = 12, .day = 31, .hour = 23, .minute = 59};
  return file;
}

TEST(FileListing, WidestRowsFitInEightyColumns) {
  DiskInfo disk;
  disk.label = std::vector<std::uint8_t>{'L', 'A', 'B', 'E', 'L'};
  FileInfo erased = widest_file();
  erased.erased = true;
  FileInfo code = widest_file();
  code.type = 19;
  // The autorun line must be cleared, since execute_text shows it in preference to the address.
  code.execute = ExecuteField{.address = -32768, .autorun_line = std::nullopt};
  // The names are already at the least width of the NAME column, so cutting paths can't hide a row
  // that is too wide.
  std::istringstream text(ls_text(disk, {widest_file(), erased, code}, true));
  int lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_FALSE(line.ends_with(' ')) << line;
  }
  // The disk's line, the headings, three files and the summary.
  EXPECT_EQ(lines, 6);
}

TEST(FileListing, PathsAndDates) {
  EXPECT_EQ(printable_path("dir/ok\xc3\xa9.dsk"), "dir/ok\xc3\xa9.dsk");
  // Only the control bytes are escaped; the printable [2J after the escape byte stays.
  EXPECT_EQ(printable_path("a\x1b[2J\x7f\n"), "a\\x1B[2J\\x7F\\x0A");
  EXPECT_EQ(iso_date(FileDate{.year = 1999, .month = 1, .day = 2, .hour = 3, .minute = 4}),
            "1999-01-02T03:04");
}

TEST(FileListing, JsonFieldsAreNullWhenInformationIsMissing) {
  FileInfo file;  // as a file of another computer's system may have it: no start, no date
  // The padding spaces must not reach the JSON: name and path are both just F.
  file.name = {'F', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  file.type = 8;
  DiskInfo disk;
  disk.system = FileSystem::kSamdos;
  JsonWriter line;
  write_ls_json(line, "d.dsk", disk, {file}, false);
  // Spelled out by hand, because the reference tree shares type_name and file_path_text with the
  // writer and would repeat their mistakes. Without show_erased and a form, the keys for them are
  // absent rather than null.
  EXPECT_EQ(line.text(),
            R"({"image":"d.dsk","system":"SAMDOS","label":null,"directory_tracks":0,"files":[)"
            R"({"slot":0,"name":"F","path":"F","directory":null,"type":8,"type_name":"SPECIAL",)"
            R"("length":0,"sectors":0,)"
            R"("start":null,"execute":null,"autorun":null,"hidden":false,"protected":false,)"
            R"("date":null}],"free_slots":0,"free_sectors":0,"free_kib":0,)"
            R"("used_sectors":0,"used_kib":0})");
}

}  // namespace
