// ls and info of a whole hard-disk image held in memory: a row (or JSON line) for each record,
// each shown as soon as it is made, and the drive as a whole.
#include "commands/hard_disk_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "commands/hard_disk_records.h"
#include "tests/support/fixture_image.h"
#include "tests/support/test_support.h"

namespace {

// A card's bytes; reads of the bytes from `unreadable` on fail, as a bad sector would.
class CardFile : public FileReader {
 public:
  // The default leaves the whole card readable, since no read can end beyond the largest offset.
  explicit CardFile(Bytes bytes, std::uint64_t unreadable = UINT64_MAX)
      : bytes_(std::move(bytes)), unreadable_(unreadable) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // The offset is checked first, so the subtraction cannot go below zero, and no sum is formed
    // that could overflow.
    if (offset > bytes_.size() || bytes_.size() - offset < into.size()) return fail("past the end");
    // True when the read overlaps the 512 bytes from `unreadable`. With the bad sector at 1024, a
    // read of 1024 bytes from 0 succeeds and one from 512 fails; reads beginning at 1536 succeed
    // again.
    if (offset + into.size() > unreadable_ && offset < unreadable_ + 512)
      return fail("cannot read: an input/output error");
    std::memcpy(into.data(), bytes_.data() + offset, into.size());
    return {};
  }
  void close() override {}
  Status reopen() override { return {}; }

 private:
  Bytes bytes_;
  std::uint64_t unreadable_;
};

// Puts the ranges in place by absolute offset, as the bytes are stored on the card. memcpy checks
// nothing, so each range must lie inside the card.
void apply_writes(Bytes& card, const std::vector<ByteChange>& writes) {
  for (const ByteChange& change : writes)
    std::memcpy(card.data() + change.offset, change.bytes.data(), change.bytes.size());
}

// Six records: 2 holding a file and named GAMES, 3 unformatted, 6 partial; swapped as asked.
std::pair<Bytes, HardDiskLayout> sample_card(bool swapped) {
  // 8192 sectors less the boot sector and one list sector leave 8190: five records of 1600 and a
  // last one of 190.
  Result<NewHardDisk> made = new_hard_disk({8192, HardDiskContainer::kHdf, kHdfRevision11, swapped});
  EXPECT_TRUE(made);
  // The card begins as zeros and the new image's ranges are laid over them.
  Bytes card(made->file_size, 0);
  apply_writes(card, made->bytes);
  const HardDiskLayout& layout = made->layout;
  // `empty` is what every record of the new card holds. It has to match, because only the sectors
  // that differ from the "before" image are written.
  Bytes empty = *formatted_record(""), blank(kImageSize, 0);
  FixtureImage disk(*formatted_record("Two"));
  disk.store("GAME", pattern_bytes(5000, 2));
  Bytes two = disk.bytes();
  // The fixed-size span does not check its length, so each buffer passed must hold a whole image.
  auto span = [](const Bytes& bytes) { return std::span<const std::uint8_t, kImageSize>(bytes.data(), kImageSize); };
  apply_writes(card, *record_changes(layout, 2, span(empty), span(two)));
  apply_writes(card, {*name_change(layout, 2, "GAMES")});
  // Zeros all through take the signature away, which makes record 3 read as unformatted.
  apply_writes(card, *record_changes(layout, 3, span(empty), span(blank)));
  return {card, layout};
}

// Runs on a byte-swapped card, so names and labels come out readable only if the swapping is
// undone on the way.
TEST(HardDiskList, EachRecordIsARowShownAsItIsRead) {
  auto [card, layout] = sample_card(true);
  std::vector<std::string> pieces;
  // Each call of `show` adds one string, so the vector keeps both the order and the number of
  // pieces.
  Outcome outcome = command_ls_hard_disk(std::make_shared<CardFile>(card), layout, "card.hdf", false,
                                         [&](const Report& piece) { pieces.push_back(piece.printed()); });
  EXPECT_EQ(outcome, Outcome::kDone);
  ASSERT_EQ(pieces.size(), 8u);  // the heading, six rows, the counts
  EXPECT_EQ(pieces[0],
            "HDF 1.1, byte-swapped hard disk, 6 records, the last a partial one of 190 sectors\n"
            "RECORD NAME             FORMATTED LABEL            FILES   FREE\n");
  // The file's 5000 bytes take ten sectors of 512, which brings an empty record's 1560 free
  // sectors down to 1550, or 775 K.
  EXPECT_EQ(pieces[2], "     2 GAMES            yes       Two                  1  775 K\n");
  EXPECT_EQ(pieces[3], "     3 -                no        -                    -      -\n");
  // Record 2 gives 775 K and the other four formatted records 780 K each: 775 + 3120 = 3895.
  EXPECT_EQ(pieces[7], "6 records, 5 formatted, 1 named; 1 file, 3895 K free\n");

  pieces.clear();
  command_ls_hard_disk(std::make_shared<CardFile>(card), layout, "card.hdf", true,
                       [&](const Report& piece) { pieces.push_back(piece.printed()); });
  // Six lines and the closing piece, which is shown though it is empty.
  ASSERT_EQ(pieces.size(), 7u);  // a line for each record, and no counts
  EXPECT_EQ(pieces[1],
            R"({"image":"card.hdf","record":2,"name":"GAMES","formatted":true,"label":"Two",)"
            R"("sectors":1600,"system":"BDOS","files":1,"free_slots":79,"free_sectors":1550,)"
            R"("free_kib":775})"
            "\n");
  EXPECT_EQ(pieces[2],
            R"({"image":"card.hdf","record":3,"name":null,"formatted":false,"label":null,)"
            R"("sectors":1600,"system":null,"files":null,"free_slots":null,"free_sectors":null,)"
            R"("free_kib":null})"
            "\n");
  // The record number must come right after the opening brace and the image member, so the
  // position found is one more than that member's length. This pins the sixth line to record 6
  // without spelling out the rest.
  EXPECT_EQ(pieces[5].find(R"("record":6,)"), 1u + std::string_view(R"("image":"card.hdf",)").size());
}

TEST(HardDiskList, ARecordThatCannotBeReadIsAnErrorInItsPlace) {
  auto [card, layout] = sample_card(false);
  // The second directory sector of record 4.
  auto file = std::make_shared<CardFile>(card, layout.record_offset(4) + 512);
  // Whole reports are kept here, since the notices are needed as well as the printed text.
  std::vector<Report> pieces;
  Outcome outcome = command_ls_hard_disk(file, layout, "card.hdf", false,
                                         [&](const Report& piece) { pieces.push_back(piece); });
  EXPECT_EQ(outcome, Outcome::kFailed);
  // The same eight as for a good card: a failed record neither drops its row nor ends the listing.
  ASSERT_EQ(pieces.size(), 8u);
  ASSERT_EQ(pieces[4].notices().size(), 1u);
  EXPECT_EQ(pieces[4].notices()[0].image, "card.hdf:4");
  // Still "yes" under FORMATTED, because that comes from the walk over the list and not from the
  // directory read that failed.
  EXPECT_EQ(pieces[4].printed(), "     4 -                yes       -                    -      -\n");
  // The next record is read into the same block after the failure and must show its own figures,
  // with nothing left from before.
  EXPECT_EQ(pieces[5].printed(), "     5 -                yes       -                    0  780 K\n");
}

TEST(HardDiskList, InfoTellsTheDriveAsAWhole) {
  auto [card, layout] = sample_card(true);
  // A plain object will do, as info borrows the drive and keeps no share in it.
  CardFile file(card);
  Report text = command_info_hard_disk(file, layout, "card.hdf", false);
  // The geometry agrees with the size: 128 cylinders by 2 heads by 32 sectors is 8192. The rows
  // for a boot sector or a short file must be absent.
  EXPECT_EQ(text.printed(),
            "form             HDF 1.1, byte-swapped\n"
            "geometry         128 cylinders, 2 heads, 32 sectors a track\n"
            "sectors          8192 in the file\n"
            "records sized by 8192 sectors, the geometry's\n"
            "record list      1 sector\n"
            "records          6\n"
            "last record      190 sectors, partial\n"
            "formatted        5\n"
            "named            1\n");
  // The same open file serves a second call, so info must not depend on where an earlier read
  // ended.
  Report json = command_info_hard_disk(file, layout, "card.hdf", true);
  EXPECT_EQ(json.printed(),
            R"({"image":"card.hdf","hard_disk":"hdf","hdf_revision":"1.1","swapped":true,)"
            R"("cylinders":128,"heads":2,"sectors_per_track":32,"data_sectors":8192,)"
            R"("sized_by":"geometry","sized_sectors":8192,"list_sectors":1,"records":6,)"
            R"("last_record_sectors":190,"formatted_records":5,"named_records":1,)"
            R"("known_by_boot_sector":false,"cut_short":false})"
            "\n");
  EXPECT_EQ(name_a_record_text("card.hdf", layout),
            "a hard-disk image of 6 records: name one as card.hdf:N or card.hdf:NAME ('dskutil ls "
            "card.hdf' lists them)");
}

}  // namespace
