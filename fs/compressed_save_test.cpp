// Compressed saves: blocks and units encoded by hand, every kind of file compressed from random
// content and read back from a disk, and damaged stored bytes refused with their reason.
#include "fs/compressed_save.h"

#include <gtest/gtest.h>

#include <random>

#include "fs/file_data.h"
#include "tests/support/compressed_fixture.h"

namespace {

CompressedFields fields_of(SaveMode mode, std::uint32_t length, std::uint8_t type = kTypeCode,
                           int screen_mode = 1) {
  return {.mode = mode, .type = type, .length = length, .screen_mode = screen_mode};
}

// Decodes from a copy exactly as long as the stored bytes, so that a read past them is one
// the sanitizers see.
Result<Bytes> decoded(const Bytes& stored, const CompressedFields& fields) {
  auto copy = std::make_unique<std::uint8_t[]>(stored.size());
  std::copy(stored.begin(), stored.end(), copy.get());
  return decode_compressed(std::span<const std::uint8_t>(copy.get(), stored.size()), fields);
}

std::optional<CompressedFault> reason_of(const Result<Bytes>& result) {
  if (result) return std::nullopt;
  return result.failure().reason_as<CompressedFault>();
}

// 4-bit units packed two to a byte, high half first, padded with 0.
Bytes from_units(const Bytes& units) {
  Bytes bytes;
  for (std::size_t i = 0; i < units.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(units[i] << 4 | (i + 1 < units.size() ? units[i + 1] : 0)));
  return bytes;
}


// Blocks by hand: a run of 256 (count 0), an escape pair through the escape table, a second
// block with another escape, a run and a pair cut at the bytes a block gives, and a block that
// gives nothing.
TEST(CompressedSave, HandEncodedBlocks) {
  struct Case {
    const char* what;
    Bytes stored;
    Bytes content;
  };
  Bytes run_of_256(256, 0x07);
  Bytes first = {0x01};
  first.insert(first.end(), run_of_256.begin(), run_of_256.end());
  first.insert(first.end(), {0xAA, 0x42, 0x02});
  const Case cases[] = {
      {"a run, an escape pair, a literal",
       {6, 0xAA, 7, 0, 0x04, 0x01, 0x42, 0x01, 0xAA, 0x07, 0x00, 0xAA, 0xAA, 0x02, 0}, first},
      {"two blocks, each with its own escape",
       {5, 0xAA, 3, 0, 3, 0, 0xAA, 0x09, 0x03, 5, 0xBB, 2, 0, 2, 0, 0xAA, 0x09, 0},
       {0x09, 0x09, 0x09, 0xAA, 0x09}},
      {"a run cut at the block's end",
       {5, 0xEE, 3, 0, 2, 0, 0xEE, 0x31, 0x09, 5, 0xEE, 1, 0, 1, 0, 0x32, 0}, {0x31, 0x31, 0x32}},
      {"an escape pair that ends a block gives only the escape",
       {6, 0xEE, 3, 0, 2, 0, 0x7F, 0x41, 0xEE, 0xEE, 0}, {0x41, 0xEE}},
      {"a block that gives nothing", {5, 0x00, 0, 0, 0, 0, 5, 0x00, 1, 0, 1, 0, 0x33, 0}, {0x33}},
      {"bytes left in a block after what it gives are passed over",
       {5, 0xEE, 3, 0, 1, 0, 0x44, 0x45, 0x46, 0}, {0x44}},
      {"nothing", {0}, {}},
  };
  for (const Case& c : cases) {
    Result<Bytes> got = decoded(c.stored, fields_of(SaveMode::kBytes, static_cast<std::uint32_t>(c.content.size())));
    ASSERT_TRUE(got) << c.what << ": " << got.failure().message;
    EXPECT_EQ(*got, c.content) << c.what;
  }
}

// Units by hand, a mode 1 screen: escape 15; units 1 to 4 (the high and low halves of the first
// byte of two rows); a run of the escape itself of one unit (code 0, 4 less 3); zeros to the
// end in long runs of 139 (code 15 and 15), one of 57 (code 10 and 13) and a last 0; half a
// byte of padding, end bytes passed over, then the palette area up to and including its end
// byte.
TEST(CompressedSave, HandEncodedUnits) {
  Bytes units = {15, 1, 2, 3, 4, 15, 15, 0};
  for (int run = 0; run < 99; ++run) units.insert(units.end(), {15, 0, 15, 15});
  units.insert(units.end(), {15, 0, 10, 13, 0});
  Bytes stored = from_units(units);
  Bytes area = palette_area(2, 1);
  stored.insert(stored.end(), {0xFF, 0xFF});
  stored.insert(stored.end(), area.begin(), area.end());
  stored.insert(stored.end(), {0x77, 0xFF, 0x12});  // after the end byte: not the file's

  Bytes want(6912, 0);
  want[0] = 0x13;
  want[128] = 0x24;
  want[1] = 0xF0;
  want.insert(want.end(), area.begin(), area.end());
  Result<Bytes> got = decoded(stored, fields_of(SaveMode::kNibbles, static_cast<std::uint32_t>(want.size()), kTypeScreen, 1));
  ASSERT_TRUE(got) << got.failure().message;
  EXPECT_EQ(*got, want);
}

// Each way stored bytes can fail to give the content, with its reason.
TEST(CompressedSave, DamageIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    Bytes stored;
    CompressedFields fields;
    CompressedFault reason;
  };
  Bytes screen_units = from_units({15, 15, 0, 15, 15});  // 139 zero units of mode 1's 13824
  Bytes whole_screen;
  {
    Bytes units = {15};
    for (int run = 0; run < 99; ++run) units.insert(units.end(), {15, 0, 15, 15});
    units.insert(units.end(), {15, 0, 11, 3});  // 63 more: every unit of mode 1
    whole_screen = from_units(units);
  }
  auto with = [](Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  };
  const Bytes area = palette_area(0, 2);
  const std::uint32_t screen_length = 6912 + 41;
  const Case cases[] = {
      {"save mode bits 10", {0}, fields_of(SaveMode::kUnknown, 0), CompressedFault::kUnknownMode},
      {"save mode 3 of a CODE file", whole_screen, fields_of(SaveMode::kNibbles, screen_length),
       CompressedFault::kNibblesNotScreen},
      {"no bytes at all", {}, fields_of(SaveMode::kBytes, 1), CompressedFault::kEndsEarly},
      {"a block header of 3 bytes", {3, 0, 0, 0}, fields_of(SaveMode::kBytes, 1),
       CompressedFault::kBadBlockHeader},
      {"a block header past the end", {5, 0xAA, 1, 0}, fields_of(SaveMode::kBytes, 1),
       CompressedFault::kEndsEarly},
      {"compressed bytes past the end", {5, 0xAA, 9, 0, 9, 0, 1}, fields_of(SaveMode::kBytes, 9),
       CompressedFault::kEndsEarly},
      {"no end block", {5, 0xAA, 1, 0, 1, 0, 1}, fields_of(SaveMode::kBytes, 1),
       CompressedFault::kEndsEarly},
      {"a block that gives more than the length", {5, 0xAA, 1, 0, 2, 0, 1, 0},
       fields_of(SaveMode::kBytes, 1), CompressedFault::kLonger},
      {"a block after the length is reached", {5, 0xAA, 1, 0, 1, 0, 1, 5, 0xAA, 1, 0, 1, 0, 2, 0},
       fields_of(SaveMode::kBytes, 1), CompressedFault::kLonger},
      {"an escape pair with no table byte", {5, 0xAA, 2, 0, 2, 0, 0xAA, 0xAA, 0},
       fields_of(SaveMode::kBytes, 2), CompressedFault::kEscapeTableUsedUp},
      {"compressed bytes that give too few", {5, 0xAA, 1, 0, 2, 0, 0x01, 0},
       fields_of(SaveMode::kBytes, 2), CompressedFault::kBlockShort},
      {"a run cut short", {5, 0xAA, 2, 0, 2, 0, 0xAA, 0x01, 0}, fields_of(SaveMode::kBytes, 2),
       CompressedFault::kBlockShort},
      {"an escape that ends the block", {5, 0xAA, 1, 0, 1, 0, 0xAA, 0},
       fields_of(SaveMode::kBytes, 1), CompressedFault::kBlockShort},
      {"the end block before the length", {5, 0xAA, 1, 0, 1, 0, 0x01, 0},
       fields_of(SaveMode::kBytes, 2), CompressedFault::kShorter},
      {"a length shorter than the screen memory", with(whole_screen, area),
       fields_of(SaveMode::kNibbles, 6911, kTypeScreen, 1), CompressedFault::kLonger},
      {"units that end before the screen memory", with(screen_units, area),
       fields_of(SaveMode::kNibbles, screen_length, kTypeScreen, 1), CompressedFault::kEndsEarly},
      {"no palette end byte", with(whole_screen, Bytes(40, 0x11)),
       fields_of(SaveMode::kNibbles, screen_length, kTypeScreen, 1), CompressedFault::kEndsEarly},
      {"a palette area longer than the length", with(whole_screen, area),
       fields_of(SaveMode::kNibbles, screen_length - 1, kTypeScreen, 1), CompressedFault::kLonger},
      {"a palette area shorter than the length", with(whole_screen, area),
       fields_of(SaveMode::kNibbles, screen_length + 4, kTypeScreen, 1), CompressedFault::kShorter},
      {"a mode 2 screen's memory from a mode 1 stream", with(whole_screen, area),
       fields_of(SaveMode::kNibbles, 14336 + 41, kTypeScreen, 2), CompressedFault::kEndsEarly},
      {"a plain save shorter than its length", {1, 2}, fields_of(SaveMode::kPlain, 3),
       CompressedFault::kEndsEarly},
  };
  for (const Case& c : cases) {
    Result<Bytes> got = decoded(c.stored, c.fields);
    EXPECT_EQ(reason_of(got), c.reason) << c.what;
    if (!got) {
      EXPECT_FALSE(got.failure().message.empty()) << c.what;
    }
  }
  // The good stream of the cases above, as a check on them.
  Result<Bytes> whole = decoded(with(whole_screen, area), fields_of(SaveMode::kNibbles, screen_length, kTypeScreen, 1));
  ASSERT_TRUE(whole) << whole.failure().message;
  EXPECT_EQ(*whole, with(Bytes(6912, 0), area));
}

// Random content compressed in either mode, with every choice the encoders have, decodes to
// itself; cut anywhere before its last byte it is refused; damaged anywhere it gives exactly
// the length or a refusal.
TEST(CompressedSave, RandomContentDecodesToItself) {
  std::mt19937 random(20251004);
  for (int round = 0; round < 300; ++round) {
    const bool nibbles = round % 3 == 2;
    const int mode = 1 + round % 4;
    Bytes content =
        nibbles ? screen_content(mode, random) : random_content(random() % 40000, random);
    Bytes stored = nibbles ? compress_nibbles(content, mode, random_nibble_choices(random))
                           : compress_bytes(content, random_byte_choices(content, random));
    CompressedFields fields = fields_of(nibbles ? SaveMode::kNibbles : SaveMode::kBytes,
                                        static_cast<std::uint32_t>(content.size()),
                                        nibbles ? kTypeScreen : kTypeCode, mode);
    Result<Bytes> got = decoded(stored, fields);
    ASSERT_TRUE(got) << "round " << round << ": " << got.failure().message;
    ASSERT_EQ(*got, content) << "round " << round;
    // The sector's bytes after the stored ones are not the file's.
    Bytes slack = stored;
    slack.insert(slack.end(), 300, 0xFF);
    EXPECT_EQ(decoded(slack, fields).value(), content) << "round " << round;

    for (int cut = 0; cut < 8; ++cut) {
      Bytes shorter(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(random() % stored.size()));
      EXPECT_FALSE(decoded(shorter, fields)) << "round " << round << " cut to " << shorter.size();
    }
    for (int damage = 0; damage < 8; ++damage) {
      Bytes damaged = stored;
      for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      Result<Bytes> read = decoded(damaged, fields);
      if (read) {
        EXPECT_EQ(read->size(), content.size()) << "round " << round;
      }
    }
  }
}


TEST(CompressedSave, EveryKindOfFileReadsAsItsContent) {
  std::mt19937 random(7);
  FixtureImage image;
  std::vector<StoredSave> saves = store_every_kind(image, random);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const StoredSave& want = saves[i];
    DirectoryEntry entry = image.slot(static_cast<int>(i));
    std::optional<CompressedSave> save = compressed_save(image.disk(), entry);
    ASSERT_TRUE(save) << want.name;
    EXPECT_EQ(save->fields.mode, want.mode) << want.name;
    EXPECT_EQ(save->sectors, want.sectors) << want.name;
    EXPECT_EQ(save->stored_bytes, want.sectors * 510 - 9) << want.name;
    EXPECT_LT(want.sectors, file_sector_count(want.content.size())) << want.name;
    EXPECT_FALSE(save->fault) << want.name;
    Result<Bytes> got = read_compressed_save(image.disk(), entry, *save);
    ASSERT_TRUE(got) << want.name << ": " << got.failure().message;
    EXPECT_EQ(*got, want.content) << want.name;
  }
}

// Only a native file with data, flagged, whose chain is shorter than its length is read as a
// compressed save: not a flagged file whose chain holds the length (read as stored), not a
// plain one, and not the other computer's (whose byte 220 holds registers) nor another
// system's type.
TEST(CompressedSave, OnlyFlaggedFilesWithShortChainsAreCompressedSaves) {
  FixtureImage image;
  Bytes content = pattern_bytes(3000, 5);
  Bytes stored = compress_bytes(Bytes(3000, 0x41));
  std::size_t used = 0;
  used += add_compressed_file(image, 0, "FULL", kTypeCode, content, content, SaveMode::kBytes, 1, used);
  used += add_compressed_file(image, 1, "PLAIN", kTypeCode, Bytes(3000, 0x41), stored, SaveMode::kPlain, 1, used);
  used += add_compressed_file(image, 2, "FOREIGN", kForeignSnapshot48, Bytes(3000, 0x41), stored, SaveMode::kBytes, 1, used);
  used += add_compressed_file(image, 3, "OTHER", 40, Bytes(3000, 0x41), stored, SaveMode::kBytes, 1, used);
  used += add_compressed_file(image, 4, "BASIC", kTypeBasic, Bytes(3000, 0x41), stored, SaveMode::kBytes, 1, used);
  for (int index = 0; index < 4; ++index)
    EXPECT_FALSE(compressed_save(image.disk(), image.slot(index))) << index;
  EXPECT_EQ(read_file_contents(image.disk(), image.slot(0)), content);
  std::optional<CompressedSave> basic = compressed_save(image.disk(), image.slot(4));
  ASSERT_TRUE(basic);
  EXPECT_EQ(read_compressed_save(image.disk(), image.slot(4), *basic).value(), Bytes(3000, 0x41));
}

// A chain that breaks before the stored bytes decode is the failure, worded as the chain's
// fault; one that breaks only after them loses nothing.
TEST(CompressedSave, ABrokenChainIsRefusedWhereTheContentNeedsIt) {
  std::mt19937 random(11);
  FixtureImage image;
  Bytes content = random_content(20000, random);
  Bytes stored = compress_bytes(content, {.escape = std::nullopt, .block_size = 4000, .shortest_run = 4});
  std::size_t used = 0;
  for (int index = 0; index < 3; ++index)
    used += add_compressed_file(image, index, "FILE" + std::to_string(index), kTypeCode, content,
                                stored, SaveMode::kBytes, 1, used);
  std::size_t sectors = file_sector_count(stored.size());
  ASSERT_GE(sectors, 3u);
  // File 0 breaks after its first sector; file 1 loops back from its last sector to its first;
  // file 2 starts in the directory.
  SectorList first = FixtureImage::data_sectors(sectors, 0), second = FixtureImage::data_sectors(sectors, sectors);
  image.set_link(first[0], {90, 1});
  image.set_link(second.back(), second.front());
  image.slot(2)[kEntryFirstTrack] = 1;

  std::optional<CompressedSave> broken = compressed_save(image.disk(), image.slot(0));
  ASSERT_TRUE(broken && broken->fault);
  EXPECT_EQ(broken->sectors, 1u);
  Result<Bytes> refused = read_compressed_save(image.disk(), image.slot(0), *broken);
  EXPECT_EQ(reason_of(refused), CompressedFault::kChainBroken);
  EXPECT_EQ(refused.failure().message, chain_fault_text(*broken->fault));

  std::optional<CompressedSave> looped = compressed_save(image.disk(), image.slot(1));
  ASSERT_TRUE(looped && looped->fault);
  EXPECT_EQ(looped->fault->kind, ChainFault::Kind::kLoop);
  EXPECT_EQ(read_compressed_save(image.disk(), image.slot(1), *looped).value(), content);

  std::optional<CompressedSave> in_directory = compressed_save(image.disk(), image.slot(2));
  ASSERT_TRUE(in_directory);
  EXPECT_EQ(in_directory->sectors, 0u);
  EXPECT_EQ(reason_of(read_compressed_save(image.disk(), image.slot(2), *in_directory)),
            CompressedFault::kChainBroken);
}

}  // namespace
