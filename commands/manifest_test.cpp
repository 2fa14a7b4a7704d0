// The manifest: host names told apart, the kept bytes read back exactly, and the disk's fields.
#include "commands/manifest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fixture_image.h"

namespace {

DosName name_of(const std::string& text) { return *padded_name(text); }

TEST(Manifest, HostNamesThatWouldCollideAreToldApart) {
  std::vector<DosName> names;
  for (const char* name : {"Game", "GAME", "game~2", "gAME", "other", "a/b", "A%2Fb"})
    names.push_back(name_of(name));
  EXPECT_EQ(distinct_host_names(names),
            (std::vector<std::string>{"Game", "GAME~2", "game~2~2", "gAME~3", "other", "a%2Fb",
                                      "A%252Fb"}));
}

// What unpack writes, read back as pack reads it, gives every kept byte exactly.
TEST(Manifest, ReadBackGivesTheKeptBytesOfRandomImages) {
  for (std::uint32_t seed = 100; seed < 130; ++seed) {
    FixtureImage image = random_filled_image(seed);
    ManifestError error;
    Result<Archive> archive = archive_of_image(image.disk(), distinct_host_names);
    ASSERT_TRUE(archive) << archive.failure().message;
    std::optional<Manifest> manifest = parse_manifest(manifest_text(image.disk(), *archive), error);
    ASSERT_TRUE(manifest) << seed << ": " << error.name << ": " << error.message;
    ASSERT_EQ(manifest->files.size(), archive->files.size());
    for (std::size_t i = 0; i < archive->files.size(); ++i) {
      ManifestFile& file = manifest->files[i];
      EXPECT_TRUE(set_file_data(file, archived_data(image.disk(), archive->files[i]), error)) << error.message;
      EXPECT_EQ(file.file.entry, archive->files[i].file.entry) << seed << " file " << i;
      EXPECT_EQ(file.file.header, archive->files[i].file.header) << seed << " file " << i;
      EXPECT_EQ(file.host_name, archive->files[i].host_name);
    }
    FixtureImage fresh;
    ASSERT_TRUE(apply_disk_fields(*manifest, fresh.disk(), error)) << seed << ": " << error.message;
    EXPECT_EQ(read_disk_area(fresh.disk()), archive->disk_area) << seed;
  }
}

// Whatever a damaged image holds, unpack reads it within the image, and what it writes, pack
// reads back: each value as it was, with its bytes.
TEST(Manifest, AnyManifestOfADamagedImageReadsBack) {
  int unpacked = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    FixtureImage image(pattern_bytes(kImageSize, seed));
    // Small lengths and chains that end, in some slots, so that some images can be unpacked.
    for (int index = 0; index < slot_count(image.disk()); ++index) {
      DirectoryEntry entry = image.slot(index);
      entry[kEntryStatus] |= kTypeBasic;  // no type of 1 to 13, whose length lies elsewhere
      if (index % 3 == static_cast<int>(seed % 3)) entry[kEntryStatus] = kStatusFree;
      entry[kEntryLengthPages] = 0;
      entry[kEntryLengthRemainder + 1] = 0;
      entry[kEntryFirstTrack] = static_cast<std::uint8_t>(4 + seed % 70);
      entry[kEntryFirstSector] = static_cast<std::uint8_t>(1 + index % 10);
    }
    image.slot(0)[kEntryKind] = static_cast<std::uint8_t>(seed * 7);
    ManifestError error;
    Result<Archive> archive = archive_of_image(image.disk(), distinct_host_names);
    if (!archive) continue;
    ++unpacked;
    std::optional<Manifest> manifest = parse_manifest(manifest_text(image.disk(), *archive), error);
    ASSERT_TRUE(manifest) << seed << ": " << error.name << ": " << error.message;
    for (std::size_t i = 0; i < archive->files.size(); ++i) {
      EXPECT_TRUE(set_file_data(manifest->files[i], archived_data(image.disk(), archive->files[i]), error)) << error.message;
      EXPECT_EQ(manifest->files[i].file.entry, archive->files[i].file.entry) << seed;
      // A header that disagrees with its entry, about the type too, is kept as it is.
      EXPECT_EQ(manifest->files[i].file.header, archive->files[i].file.header) << seed;
    }
    FixtureImage fresh;
    ASSERT_TRUE(apply_disk_fields(*manifest, fresh.disk(), error)) << seed << ": " << error.message;
    EXPECT_EQ(read_disk_area(fresh.disk()), archive->disk_area) << seed;
  }
  EXPECT_GT(unpacked, 10);
}

struct DiskCase {
  const char* what;
  const char* fields;  // the manifest's disk fields
  std::optional<std::uint8_t> kind;  // the kind byte; none when refused
  std::string label_area;
  std::string error;
};

TEST(Manifest, DiskFieldsGoIntoTheFirstSlot) {
  const std::string zero(32, '0');
  const DiskCase cases[] = {
      {"as the bytes say", R"("system": "SAMDOS", "label": null, "serial": null, "directory_tracks": 4)",
       0, std::string(10, '\0'), ""},
      {"MasterDos with more tracks",
       R"("system": "MasterDos", "label": "DISK", "serial": 7, "directory_tracks": 10)", 6,
       std::string("DISK") + std::string(6, '\0'), ""},
      {"SAMDOS with a label", R"("system": "SAMDOS", "label": "X", "serial": null, "directory_tracks": 4)",
       std::nullopt, "", "label: a SAMDOS disk has none"},
      {"MasterDos of 4 tracks without a label",
       R"("system": "MasterDos", "label": null, "serial": 0, "directory_tracks": 4)", std::nullopt, "",
       "system: the disk reads as SAMDOS or MasterDos, which has no serial; a MasterDos disk of 4 "
       "directory tracks needs a label"},
      {"MasterDos without a serial",
       R"("system": "MasterDos", "label": "A", "serial": null, "directory_tracks": 5)", std::nullopt, "",
       "serial: a MasterDos disk has one, a number from 0 to 65535"},
      {"an empty label", R"("system": "MasterDos", "label": "", "serial": 1, "directory_tracks": 5)",
       std::nullopt, "", "label: '' reads back as 'none'"},
  };
  for (const DiskCase& c : cases) {
    std::string text = std::string("{\"version\": 1, ") + c.fields + ", \"disk\": \"" + zero +
                       "\", \"files\": []}";
    ManifestError error;
    std::optional<Manifest> manifest = parse_manifest(text, error);
    ASSERT_TRUE(manifest) << c.what << ": " << error.message;
    FixtureImage image;
    bool applied = apply_disk_fields(*manifest, image.disk(), error);
    EXPECT_EQ(applied, c.kind.has_value()) << c.what;
    if (!applied) {
      EXPECT_TRUE(error.message.starts_with(c.error)) << c.what << ": " << error.message;
      continue;
    }
    EXPECT_EQ(image.slot(0)[kEntryKind], *c.kind) << c.what;
    EXPECT_EQ(std::string(image.slot(0).begin() + kEntryDiskName,
                          image.slot(0).begin() + kEntryDiskName + 10),
              c.label_area)
        << c.what;
  }
}

TEST(Manifest, AValueLeftAsItWasKeepsItsOddBytes) {
  // Start page 0xE1 counts as page 1 (its upper bits are not part of the address): left as
  // written, the byte stays; changed, the start is written as the store writes it.
  const std::string entry_hex = std::string(52, '0') + "e10080" + std::string(34, '0');
  auto file_with_start = [&](int start) {
    return R"({"version": 1, "system": "SAMDOS", "label": null, "serial": null,
      "directory_tracks": 4, "disk": ")" + std::string(32, '0') + R"(", "files": [{"name": "A",
      "file": "A", "type": 19, "hidden": false, "protected": false, "start": )" +
           std::to_string(start) + R"(, "entry": ")" + entry_hex + R"(", "header": "130000008000000001"}]})";
  };
  ManifestError error;
  std::optional<Manifest> kept = parse_manifest(file_with_start(32768), error);
  ASSERT_TRUE(kept) << error.message;
  EXPECT_EQ(kept->files[0].file.entry[kEntryStartPage], 0xE1);
  std::optional<Manifest> changed = parse_manifest(file_with_start(32769), error);
  ASSERT_TRUE(changed) << error.message;
  EXPECT_EQ(changed->files[0].file.entry[kEntryStartPage], 1);
  EXPECT_EQ(read_le16(changed->files[0].file.entry, kEntryStartOffset), 32769);
  EXPECT_EQ(read_le16(changed->files[0].file.header, kHeaderStartOffset), 32769);
}

TEST(Manifest, ADateAsAnEarlierReleaseReadItKeepsItsBytes) {
  // Bytes 04 0A 19 00 30 were once read as 1925-10-04 00:48; a folder unpacked then still says
  // so, and packs to the same bytes. Another date that cannot be written is still refused.
  std::string entry_hex(92, '0');  // entry bytes 210 to 255
  entry_hex.replace((245 - 210) * 2, 10, "040a190030");
  auto with_date = [&](const std::string& date) {
    return R"({"version": 1, "system": "SAMDOS", "label": null, "serial": null,
      "directory_tracks": 4, "disk": ")" + std::string(32, '0') + R"(", "files": [{"name": "A",
      "file": "A", "type": 19, "hidden": false, "protected": false, "date": ")" + date +
           R"(", "entry": ")" + entry_hex + R"(", "header": "130000008000000001"}]})";
  };
  for (const char* date : {"1925-10-04T00:48", "2025-10-04T00:48"}) {
    ManifestError error;
    std::optional<Manifest> manifest = parse_manifest(with_date(date), error);
    ASSERT_TRUE(manifest) << date << ": " << error.message;
    const auto& entry = manifest->files[0].file.entry;
    EXPECT_EQ(std::vector<int>(entry.begin() + 245, entry.begin() + 250),
              (std::vector<int>{4, 10, 25, 0, 48}))
        << date;
  }
  ManifestError error;
  EXPECT_FALSE(parse_manifest(with_date("1926-10-04T00:48"), error));
  EXPECT_NE(error.message.find("date"), std::string::npos) << error.message;
}

// Found by the fuzzer: a number too large for a double threw from the JSON reader past the
// manifest's own errors.
TEST(Manifest, ANumberNoDoubleHoldsIsAnErrorOfTheManifest) {
  for (const char* text : {R"({"version": 1e999})", R"([-3200e008000000101])"}) {
    ManifestError error;
    std::optional<Manifest> manifest;
    manifest = parse_manifest(text, error);
    EXPECT_FALSE(manifest) << text;
    EXPECT_TRUE(error.message.starts_with("not JSON: number overflow parsing")) << error.message;
  }
}

// Text that is not JSON is refused with where the reader stopped: the line and column, and
// what it read last, shown escaped.
TEST(Manifest, TextThatIsNotJsonIsRefusedWithItsPlace) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{{", "not JSON: parse error at line 1, column 2: syntax error; last read: '{{'"},
      {"[1,2", "not JSON: parse error at line 1, column 5: syntax error: unexpected end of input"},
      {"", "not JSON: parse error at line 1, column 1: syntax error: unexpected end of input"},
      {"{\"a\":\n  tru}",
       "not JSON: parse error at line 2, column 6: syntax error; last read: '\"a\":<U+000A>  tru}'"},
      {"[1]x", "not JSON: parse error at line 1, column 4: syntax error; last read: '1]x'"},
      {"\xFF", "not JSON: parse error at line 1, column 1: syntax error; last read: '\\xFF'"},
      {"{\"version\": -1e999}", "not JSON: number overflow parsing '-1e999'"},
  };
  for (const Case& c : cases) {
    ManifestError error;
    EXPECT_FALSE(parse_manifest(c.text, error)) << c.text;
    EXPECT_EQ(error.name, "");
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

// A directory's date is refused where its entry cannot hold it, as a file's is, not written as
// another date.
TEST(Manifest, ADirectorysDateTheEntryCannotHoldIsRefused) {
  FixtureImage image;
  add_directory_entry(image, 0, "games", 1, 0);
  Result<Archive> archive = archive_of_image(image.disk(), distinct_host_names);
  ASSERT_TRUE(archive);
  std::string text = manifest_text(image.disk(), *archive);
  std::size_t date = text.find("\"date\": null");
  ASSERT_NE(date, std::string::npos) << text;
  for (const char* given : {"\"2090-01-02T03:04\"", "\"2020-01-02T03:04:06\""}) {
    std::string edited = text;
    edited.replace(date, std::strlen("\"date\": null"), std::string("\"date\": ") + given);
    ManifestError error;
    EXPECT_FALSE(parse_manifest(edited, error)) << given;
    EXPECT_EQ(error.name, "games");
    EXPECT_NE(error.message.find("cannot be written"), std::string::npos) << error.message;
  }
  std::string edited = text;
  edited.replace(date, std::strlen("\"date\": null"), "\"date\": \"2020-01-02T03:04\"");
  ManifestError error;
  std::optional<Manifest> manifest = parse_manifest(edited, error);
  ASSERT_TRUE(manifest) << error.message;
  std::optional<FileDate> written = entry_date(EntryView(manifest->files[0].file.entry));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->year, 2020);
}

}  // namespace
