// The cores of format, name, clear and new --size over a hard-disk image held in memory: what
// each writes, and what each refuses.
#include "commands/hard_disk_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

using ImageSpan = std::span<const std::uint8_t, kImageSize>;

Bytes card_of(const NewHardDisk& made) {
  Bytes card(made.file_size, 0);
  for (const ByteChange& change : made.bytes)
    std::memcpy(card.data() + change.offset, change.bytes.data(), change.bytes.size());
  return card;
}

// The card the tests below share: 8192 sectors, or 4 MiB, as HDF 1.1, in either byte order.
NewHardDisk new_card(bool swapped) {
  Result<NewHardDisk> made = new_hard_disk({8192, HardDiskContainer::kHdf, kHdfRevision11, swapped});
  EXPECT_TRUE(made);
  return *made;
}

// The record's bytes as a freshly formatted record holds them.
Bytes formatted(std::string_view label = "") { return *formatted_record(label); }

// A BDOS disk with a file on it, loaded.
FixtureImage disk_with_a_file() {
  FixtureImage image(formatted());
  image.disk().recognise_bdos = true;
  image.store("GAME", pattern_bytes(2000, 5));
  return image;
}

TEST(HardDiskRecords, FormatWritesOnlyTheSectorsThatChangeAsTheLayoutStoresThem) {
  // Both byte orders must give the same change; only the bytes as stored differ.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    NewHardDisk made = new_card(swapped);
    Bytes before = formatted();
    std::vector<ByteChange> writes;
    // No disk is passed as `current`, which skips the question of files; the comparison itself
    // uses only `before`.
    Report report = command_format(ImageSpan(before.data(), kImageSize), nullptr, made.layout, 2,
                                   "card.hdf:2", {.label = "My Label"}, writes);
    ASSERT_TRUE(report.ok());
    // Only the first sector, which holds the label.
    ASSERT_EQ(writes.size(), 1u);
    // Offsets count from the start of the image file, not of the record.
    EXPECT_EQ(writes[0].offset, made.layout.record_offset(2));
    Bytes sector(writes[0].bytes);
    // The write holds the bytes as the card stores them, so they are swapped back in a copy before
    // being compared with the plain record.
    if (swapped) swap_byte_pairs(sector);
    Bytes labelled = formatted("My Label");
    EXPECT_EQ(sector, Bytes(labelled.begin(), labelled.begin() + 512));
    // Formatting what is formatted already writes nothing.
    report = command_format(ImageSpan(before.data(), kImageSize), nullptr, made.layout, 2,
                            "card.hdf:2", {}, writes);
    EXPECT_TRUE(report.ok());
    // The vector still held the label's sector from the first call, so this also shows that it is
    // emptied.
    EXPECT_TRUE(writes.empty());
  }
}

TEST(HardDiskRecords, ARecordHoldingFilesIsFormattedOrClearedOnlyWhenForced) {
  NewHardDisk made = new_card(false);
  // The loaded disk and the bytes below are two views of the same record: one is asked for its
  // files, the other is compared sector by sector.
  FixtureImage current = disk_with_a_file();
  Bytes before = current.bytes();
  std::vector<ByteChange> writes;
  Report refused = command_format(ImageSpan(before.data(), kImageSize), &current.disk(), made.layout,
                                  4, "card.hdf:4", {}, writes);
  EXPECT_EQ(refused.outcome(), Outcome::kFailed);
  // With no names given, the message falls back on the default word for forcing, -f.
  EXPECT_EQ(refused.notices().at(0).text, "the record holds 1 file; -f formats it all the same");
  EXPECT_TRUE(writes.empty());
  Report forced = command_format(ImageSpan(before.data(), kImageSize), &current.disk(), made.layout,
                                 4, "card.hdf:4", {.force = true}, writes);
  EXPECT_TRUE(forced.ok());
  EXPECT_FALSE(writes.empty());

  // Another front end's word for forcing must appear in the message in place of -f.
  refused = command_clear(ImageSpan(before.data(), kImageSize), &current.disk(), made.layout, 4,
                          "card.hdf:4", {.called = {.force = "force"}}, writes);
  EXPECT_EQ(refused.notices().at(0).text, "the record holds 1 file; force clears it all the same");
  // Cleared: its sectors that hold anything become zeros, and its list entry too.
  forced = command_clear(ImageSpan(before.data(), kImageSize), &current.disk(), made.layout, 4,
                         "card.hdf:4", {.force = true}, writes);
  ASSERT_TRUE(forced.ok());
  // At least one sector of the record that held something, and the list entry.
  ASSERT_GE(writes.size(), 2u);
  // Stops one short of the end, because the last write is the list entry, checked by itself below.
  for (std::size_t i = 0; i + 1 < writes.size(); ++i)
    EXPECT_EQ(writes[i].bytes, Bytes(writes[i].bytes.size(), 0));
  // The list starts in sector 1 with 16 bytes for each record, counted from 1, so record 4 has its
  // entry 48 bytes in.
  EXPECT_EQ(writes.back().offset, made.layout.sector_offset(1) + 3 * 16);
  EXPECT_EQ(writes.back().bytes, Bytes(16, 0));
}

TEST(HardDiskRecords, RecordOneIsClearedOnlyWhereTheBootSectorKnowsTheImage) {
  NewHardDisk made = new_card(false);
  Bytes before = formatted();
  std::vector<ByteChange> writes;
  // The record holds no files as far as the command knows, so the refusal can only come from its
  // being record 1.
  Report refused = command_clear(ImageSpan(before.data(), kImageSize), nullptr, made.layout, 1,
                                 "card.hdf:1", {}, writes);
  EXPECT_EQ(refused.outcome(), Outcome::kFailed);
  EXPECT_TRUE(writes.empty());
  // A copy of the layout with just this flag changed, so that the flag alone decides between
  // refusal and success.
  HardDiskLayout booting = made.layout;
  booting.boot_only = true;
  EXPECT_TRUE(command_clear(ImageSpan(before.data(), kImageSize), nullptr, booting, 1, "card.hdf:1",
                            {}, writes)
                  .ok());
  // The formatted record holds at least its signature, so clearing it has something to write.
  EXPECT_FALSE(writes.empty());
}

TEST(HardDiskRecords, ANameIsOneEntryOfTheListAndABadOneIsAUsageError) {
  NewHardDisk made = new_card(true);
  std::vector<ByteChange> writes;
  // The card has six records, so 33 is a failure about the record and not a usage error, unlike
  // the bad name further down.
  EXPECT_EQ(command_name(made.layout, 33, "card.hdf:33", "GAMES", writes).outcome(), Outcome::kFailed);
  Report named = command_name(made.layout, 5, "card.hdf:5", "GAMES", writes);
  ASSERT_TRUE(named.ok());
  ASSERT_EQ(writes.size(), 1u);
  // Entry 4 counted from 0, which is 64 bytes into the list sector.
  EXPECT_EQ(writes[0].offset, made.layout.sector_offset(1) + 4 * 16);
  Bytes entry = writes[0].bytes;
  swap_byte_pairs(entry);
  // The name is filled up with blanks to the entry's 16 characters, not with zeros as a cleared
  // entry is.
  EXPECT_EQ(std::string(entry.begin(), entry.end()), "GAMES           ");
  EXPECT_EQ(command_name(made.layout, 5, "card.hdf:5", "\tTAB", writes).outcome(), Outcome::kUsage);
  // The entry written for GAMES must be gone, so a refused name cannot be stored as the name
  // before it.
  EXPECT_TRUE(writes.empty());
}

TEST(HardDiskRecords, OnlyASignedDiskMayBecomeARecord) {
  // The temporary bytes live until the end of the whole expression, so the span over them is good
  // for the length of the call.
  EXPECT_TRUE(record_write_allowed(ImageSpan(formatted().data(), kImageSize)));
  Bytes plain(kImageSize, 0);
  // A disk of zeros has no signature in its first entry.
  EXPECT_FALSE(record_write_allowed(ImageSpan(plain.data(), kImageSize)));
}

TEST(HardDiskRecords, SizesAndFormsOfANewImage) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> bytes;
  };
  // The refusals each stop at a different place: "M" has no digits, "12Q" an unknown unit, "1.5G"
  // a dot where the unit should be. 17179869184G is 2^34 times 2^30, just past 64 bits, and the
  // twenty nines are too big before any unit is looked at.
  const Case sizes[] = {{"4194304", 4194304},   {"64K", 65536},        {"64k", 65536},
                        {"2MiB", 2u << 20},     {"1G", 1ull << 30},    {"3TB", 3ull << 40},
                        {"", std::nullopt},     {"M", std::nullopt},   {"12Q", std::nullopt},
                        {"1.5G", std::nullopt}, {"-1", std::nullopt},  {"17179869184G", std::nullopt},
                        {"99999999999999999999", std::nullopt}};
  // The text is added to the message so that a failure says which case it was.
  for (const Case& c : sizes) EXPECT_EQ(parse_size(c.text), c.bytes) << c.text;

  // Capitals in the ending still choose HDF, and with no form typed the revision is 1.1.
  Result<NewHardDiskOptions> hdf = new_hard_disk_request("CARD.HDF", {.size = "4M"});
  ASSERT_TRUE(hdf);
  EXPECT_EQ(hdf->container, HardDiskContainer::kHdf);
  EXPECT_EQ(hdf->hdf_revision, kHdfRevision11);
  EXPECT_EQ(hdf->sectors, 8192u);
  // An ending other than .hdf gives a raw image, and the byte order is passed on whatever the
  // form.
  Result<NewHardDiskOptions> raw = new_hard_disk_request("card.img", {.size = "4M", .swapped = true});
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->container, HardDiskContainer::kRaw);
  EXPECT_TRUE(raw->swapped);
  // The typed form decides although the ending alone would have given raw.
  Result<NewHardDiskOptions> old = new_hard_disk_request("card.raw", {.size = "4M", .form = "hdf10"});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->hdf_revision, kHdfRevision10);
  // The ending .hdf does not rescue a form that is not known.
  EXPECT_EQ(new_hard_disk_request("a.hdf", {.size = "4M", .form = "edsk"}).failure().message,
            "--form 'edsk': a hard-disk image is hdf (HDF 1.1), hdf10 (HDF 1.0) or raw");
  // This size parses and divides by 512, so the refusal comes from making the image. The message
  // must start with the option and the text as typed; rfind from position 0 tests just the
  // beginning.
  EXPECT_EQ(new_hard_disk_request("a.hdf", {.size = "200T"}).failure().message.rfind("--size '200T': ", 0), 0u);
  // One byte more than a sector.
  EXPECT_FALSE(new_hard_disk_request("a.hdf", {.size = "513"}));
}

}  // namespace
