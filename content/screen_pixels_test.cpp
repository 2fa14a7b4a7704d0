// Unit tests of screen files drawn as pixels.
#include "content/screen_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/compressed_fixture.h"
#include "tests/support/fixture_image.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kGrey{182, 182, 182};
constexpr Colour kWhite{255, 255, 255};

Picture drawn(Result<Picture> result) {
  if (!result) {
    ADD_FAILURE() << "refused: " << result.failure().message;
    return {};
  }
  return std::move(result).value();
}

Picture drawn(int mode, const Bytes& data, FlashFrame frame = FlashFrame::kFirst) {
  return drawn(draw_screen(mode, data, frame));
}

std::string refusal_of(const Result<Picture>& result) {
  return !result ? result.failure().message : "(drawn)";
}

Colour pixel(const Picture& picture, int x, int y) {
  std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                    static_cast<std::size_t>(x)) * 3;
  return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// Whether every pixel of rows first to last (inclusive) has the colour; reports the first
// that differs.
testing::AssertionResult rows_are(const Picture& picture, int first, int last, Colour colour) {
  for (int y = first; y <= last; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (Colour got = pixel(picture, x, y); got != colour)
        return testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int(got.red) << "," << int(got.green)
               << "," << int(got.blue);
  return testing::AssertionSuccess();
}

testing::AssertionResult all_pixels_are(const Picture& picture, Colour colour) {
  return rows_are(picture, 0, picture.height - 1, colour);
}

Bytes filled(int mode, std::uint8_t byte) { return Bytes(screen_memory(mode), byte); }

// A mode 1 or 2 screen of clear pixels whose attributes are all `attribute`.
Bytes attributes_only(int mode, std::uint8_t attribute) {
  Bytes screen = filled(mode, 0);
  std::size_t from = mode == 1 ? 6144 : 8192;
  std::fill(screen.begin() + static_cast<std::ptrdiff_t>(from), screen.end(), attribute);
  return screen;
}

TEST(ScreenColours, LevelsOfEachColourNumber) {
  struct Case {
    std::uint8_t number;
    Colour colour;
  };
  const Case cases[] = {
      {0x78, {182, 182, 182}}, {0x7E, {255, 255, 182}}, {0x7F, {255, 255, 255}},
      {0xF8, {182, 182, 182}},  // bit 7 is not part of the number
      {0x08, {36, 36, 36}},     // the half step alone
      {0x01, {0, 0, 73}},       {0x02, {73, 0, 0}},     {0x04, {0, 73, 0}},
      {0x09, {36, 36, 109}},    {0x40, {0, 146, 0}},    {0x7D, {182, 255, 255}},
  };
  for (const Case& c : cases) {
    Rgb rgb = colour_of(c.number);
    EXPECT_EQ((Colour{rgb.red, rgb.green, rgb.blue}), c.colour) << int(c.number);
  }
  for (std::size_t entry = 0; entry < 16; ++entry) {
    Rgb rgb = colour_of(kStartupNumbers[entry]);
    EXPECT_EQ((Colour{rgb.red, rgb.green, rgb.blue}), kStartupRgb[entry]) << entry;
  }
}

// The checks that can be done by hand, one or more per mode.
TEST(ScreenPixels, HandCheckedFills) {
  struct Case {
    const char* what;
    int mode;
    Bytes screen;
    int width, height;
    Colour colour;
  };
  const Case cases[] = {
      {"blank mode 1, attributes 0x38", 1, attributes_only(1, 0x38), 256, 192, kGrey},
      {"blank mode 2, attributes 0x38", 2, attributes_only(2, 0x38), 256, 192, kGrey},
      {"mode 1 bright paper 7", 1, attributes_only(1, 0x78), 256, 192, kWhite},
      {"mode 2 all ink 2, bright", 2,
       [] {
         Bytes screen = attributes_only(2, 0x42);
         std::fill_n(screen.begin(), 6144, std::uint8_t{0xFF});
         return screen;
       }(),
       256, 192, Colour{219, 0, 0}},
      {"mode 4 of bytes 0x77", 4, filled(4, 0x77), 256, 192, kGrey},
      {"mode 3 of bytes 0xFF", 3, filled(3, 0xFF), 512, 384, kWhite},
  };
  for (const Case& c : cases) {
    Picture picture = drawn(c.mode, screen_file_data(c.mode, c.screen));
    EXPECT_EQ(picture.width, c.width) << c.what;
    EXPECT_EQ(picture.height, c.height) << c.what;
    EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3)) << c.what;
    EXPECT_TRUE(all_pixels_are(picture, c.colour)) << c.what;
  }
}

// Mode 1: one pixel set in each of several cells, found where the thirds and the interleaved
// lines put it, in its cell's ink; every other pixel is its cell's paper.
TEST(ScreenPixels, ModeOneThirdsLinesAndCells) {
  Bytes screen = attributes_only(1, 0x38);  // paper 7, ink 0
  struct Dot {
    int x, y;
  };
  const Dot dots[] = {{0, 0}, {255, 191}, {40, 75}, {9, 64}, {130, 127}, {7, 8}};
  for (Dot dot : dots)
    screen[cell_layout_offset(dot.y, dot.x / 8)] |= static_cast<std::uint8_t>(0x80 >> (dot.x % 8));
  // The cell of (40, 75) has bright ink 2 on paper 1; its other pixels show paper 9.
  screen[6144 + (75 / 8) * 32 + 40 / 8] = 0x40 | 1 << 3 | 2;
  Picture picture = drawn(1, screen_file_data(1, screen));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      bool dot = std::ranges::any_of(dots, [&](Dot d) { return d.x == x && d.y == y; });
      bool odd_cell = x / 8 == 5 && y / 8 == 9;
      Colour want = odd_cell ? (dot ? kStartupRgb[10] : kStartupRgb[9])
                             : (dot ? kStartupRgb[0] : kStartupRgb[7]);
      ASSERT_EQ(pixel(picture, x, y), want) << x << "," << y;
    }
}

// Mode 2: each 8 x 1 group has its own attribute; bytes 6144 to 8191 are not drawn.
TEST(ScreenPixels, ModeTwoAttributePerLineOfEightPixels) {
  Bytes screen = filled(2, 0);
  for (std::size_t i = 6144; i < 8192; ++i) screen[i] = static_cast<std::uint8_t>(i * 7);
  for (int y = 0; y < 192; ++y)
    for (int c = 0; c < 32; ++c) {
      screen[static_cast<std::size_t>(y * 32 + c)] = 0xF0;
      screen[8192 + static_cast<std::size_t>(y * 32 + c)] =
          static_cast<std::uint8_t>((y + c) % 8 | (y % 8) << 3 | (c % 2 ? 0x40 : 0));
    }
  Picture picture = drawn(2, screen_file_data(2, screen));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      int c = x / 8;
      int half = c % 2 ? 8 : 0;
      int entry = x % 8 < 4 ? (y + c) % 8 + half : y % 8 + half;
      ASSERT_EQ(pixel(picture, x, y), kStartupRgb[static_cast<std::size_t>(entry)]) << x << "," << y;
    }
}

// Modes 3 and 4: the leftmost pixel in the high bits; mode 3's rows drawn twice.
TEST(ScreenPixels, ModesThreeAndFourBitOrder) {
  Bytes mode3 = filled(3, 0);
  Bytes mode4 = filled(4, 0);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 512; ++x) {
      mode3[static_cast<std::size_t>(y * 128 + x / 4)] |=
          static_cast<std::uint8_t>((x + y) % 4 << (6 - 2 * (x % 4)));
      if (x < 256)
        mode4[static_cast<std::size_t>(y * 128 + x / 2)] |=
            static_cast<std::uint8_t>((x + 3 * y) % 16 << (x % 2 ? 0 : 4));
    }
  Picture three = drawn(3, screen_file_data(3, mode3));
  Picture four = drawn(4, screen_file_data(4, mode4));
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 512; ++x) {
      Colour want = kMode3Rgb[static_cast<std::size_t>((x + y) % 4)];
      ASSERT_EQ(pixel(three, x, 2 * y), want) << x << "," << y;
      ASSERT_EQ(pixel(three, x, 2 * y + 1), want) << x << "," << y;
      if (x < 256) {
        ASSERT_EQ(pixel(four, x, y), kStartupRgb[static_cast<std::size_t>((x + 3 * y) % 16)])
            << x << "," << y;
      }
    }
}

// The first frame is table A with flash cells as stored; the second, table B with flashing
// cells' ink and paper swapped.
TEST(ScreenPixels, FlashFrames) {
  std::array<std::uint8_t, 16> table_a = startup_table(1), table_b = startup_table(1);
  table_b[0] = 0x22;
  Bytes data = screen_file_data(1, attributes_only(1, 0x00), table_a, table_b);
  EXPECT_TRUE(all_pixels_are(drawn(1, data), kBlack));
  EXPECT_TRUE(all_pixels_are(drawn(1, data, FlashFrame::kSecond), (Colour{219, 0, 0})));

  // A flashing cell (top left) of clear pixels, ink 6 on paper 1, beside steady ones.
  Bytes screen = attributes_only(1, 0x38);
  screen[6144] = 0x80 | 1 << 3 | 6;
  data = screen_file_data(1, screen);
  Picture first = drawn(1, data), second = drawn(1, data, FlashFrame::kSecond);
  EXPECT_EQ(pixel(first, 3, 3), kStartupRgb[1]);
  EXPECT_EQ(pixel(second, 3, 3), kStartupRgb[6]);
  EXPECT_EQ(pixel(first, 8, 0), kGrey);
  EXPECT_EQ(pixel(second, 8, 0), kGrey);

  // Type 7 flashes the same way.
  Bytes foreign(6912, 0);
  std::fill(foreign.begin() + 6144, foreign.end(), std::uint8_t{0x38});
  foreign[6144] = 0x80 | 2 << 3 | 4;
  EXPECT_EQ(pixel(drawn(draw_foreign_screen(foreign, FlashFrame::kFirst)), 0, 0),
            (Colour{215, 0, 0}));
  EXPECT_EQ(pixel(drawn(draw_foreign_screen(foreign, FlashFrame::kSecond)), 0, 0),
            (Colour{0, 215, 0}));
}

// Mode 4 with 127 line changes of entry 0, one a line from 46 to 172, colour 172 - line.
TEST(ScreenPixels, OneHundredTwentySevenLineChanges) {
  std::vector<TestLineChange> changes;
  for (int line = 46; line <= 172; ++line)
    changes.push_back({static_cast<std::uint8_t>(line), 0, static_cast<std::uint8_t>(172 - line),
                       static_cast<std::uint8_t>(172 - line)});
  Bytes data = screen_file_data(4, filled(4, 0), startup_table(4), startup_table(4), changes);
  ASSERT_EQ(data.size(), 25125u);
  Picture picture = drawn(4, data);
  EXPECT_TRUE(rows_are(picture, 0, 45, kBlack));
  EXPECT_TRUE(rows_are(picture, 46, 46, (Colour{255, 255, 182})));
  EXPECT_TRUE(rows_are(picture, 47, 47, (Colour{182, 255, 255})));
  EXPECT_TRUE(rows_are(picture, 171, 171, (Colour{0, 0, 73})));
  EXPECT_TRUE(rows_are(picture, 172, 191, kBlack));
}

// Changes apply by line and, on one line, in file order; a change past the last row or of an
// entry over 15 is passed over; nothing after the end byte is read; the second frame takes
// each change's fourth byte; mode 1 and mode 3 (rows doubled) take changes too.
TEST(ScreenPixels, LineChangeOrderAndLimits) {
  std::vector<TestLineChange> changes = {
      {100, 7, 0x20, 0x40},  // from row 100: red, green in the second frame
      {10, 7, 0x10, 0x10},   // out of order in the file: from row 10, blue
      {10, 7, 0x01, 0x01},   // the same line later in the file wins
      {192, 7, 0x7F, 0x7F},  // past the last row
      {50, 16, 0x7F, 0x7F},  // no such entry
  };
  Bytes data =
      screen_file_data(1, attributes_only(1, 0x38), startup_table(1), startup_table(1), changes);
  // Behind the end byte: a group that would turn the whole picture white.
  data.insert(data.end(), {0, 7, 0x7F, 0x7F});
  Picture first = drawn(1, data), second = drawn(1, data, FlashFrame::kSecond);
  EXPECT_TRUE(rows_are(first, 0, 9, kGrey));
  EXPECT_TRUE(rows_are(first, 10, 99, (Colour{0, 0, 73})));
  EXPECT_TRUE(rows_are(first, 100, 191, (Colour{146, 0, 0})));
  EXPECT_TRUE(rows_are(second, 100, 191, (Colour{0, 146, 0})));

  Bytes mode3 = screen_file_data(3, filled(3, 0xFF), startup_table(3), startup_table(3),
                                 {{1, 3, 0x22, 0x22}, {2, 2, 0x7F, 0x7F}});
  Picture three = drawn(3, mode3);
  EXPECT_TRUE(rows_are(three, 0, 1, kWhite));
  EXPECT_TRUE(rows_are(three, 2, 383, (Colour{219, 0, 0})));
}

// A palette area cut short: missing entries of table A keep their start-up colours, table B
// is table A without all of it, and there are no line changes.
TEST(ScreenPixels, ShortPaletteAreaFallsBack) {
  Bytes screen = filled(4, 0);
  for (std::size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<std::uint8_t>((i % 128 * 2) % 16 << 4 | (i % 128 * 2 + 1) % 16);
  std::array<std::uint8_t, 16> table_a{}, table_b{};
  table_a.fill(0x7F);
  table_b.fill(0x22);
  Bytes full = screen_file_data(4, screen, table_a, table_b, {{0, 0, 0x01, 0x01}});
  auto entry_colour = [](const Picture& picture, int entry) { return pixel(picture, entry, 5); };

  Picture bare = drawn(4, Bytes(full.begin(), full.begin() + 24576));
  for (int entry = 0; entry < 16; ++entry)
    EXPECT_EQ(entry_colour(bare, entry), kStartupRgb[static_cast<std::size_t>(entry)]) << entry;

  Picture ten = drawn(4, Bytes(full.begin(), full.begin() + 24576 + 10));
  for (int entry = 0; entry < 16; ++entry)
    EXPECT_EQ(entry_colour(ten, entry), entry < 10 ? kWhite : kStartupRgb[static_cast<std::size_t>(entry)])
        << entry;

  // Table B one byte short: the second frame is table A's; the change is not read either.
  Bytes no_b(full.begin(), full.begin() + 24576 + 35);
  EXPECT_TRUE(all_pixels_are(drawn(4, no_b, FlashFrame::kSecond), kWhite));
  Bytes with_b(full.begin(), full.begin() + 24576 + 36);
  EXPECT_TRUE(all_pixels_are(drawn(4, with_b, FlashFrame::kSecond), (Colour{219, 0, 0})));
  // The whole file: the change of entry 0 from row 0.
  EXPECT_EQ(entry_colour(drawn(4, full), 0), (Colour{0, 0, 73}));
  EXPECT_EQ(entry_colour(drawn(4, full), 1), kWhite);

  // Mode 3 without a palette has its four-colour set.
  Bytes mode3(24576, 0xE4);  // entries 3, 2, 1, 0
  Picture three = drawn(3, mode3);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(three, x, 0), kMode3Rgb[static_cast<std::size_t>(3 - x)]);
}

TEST(ScreenPixels, ShorterThanScreenMemoryIsRefused) {
  for (int mode = 1; mode <= 4; ++mode) {
    Bytes data(screen_memory(mode) - 1, 0);
    EXPECT_EQ(refusal_of(draw_screen(mode, data, FlashFrame::kFirst)),
              "the file has " + std::to_string(data.size()) + " bytes, fewer than the " +
                  std::to_string(screen_memory(mode)) + " bytes of screen memory of a mode " +
                  std::to_string(mode) + " screen");
    EXPECT_EQ(drawn(mode, Bytes(screen_memory(mode), 0)).height, mode == 3 ? 384 : 192);
  }
  EXPECT_EQ(refusal_of(draw_foreign_screen(Bytes(6911, 0), FlashFrame::kFirst)),
            "the file has 6911 bytes, fewer than the 6912 bytes of screen memory of a ZX SCREEN$ "
            "screen");
  EXPECT_EQ(refusal_of(draw_screen(1, {}, FlashFrame::kFirst)).substr(0, 19),
            "the file has 0 byte");
}

// Type 7: the fixed colours, 215 for a channel on and 255 when bright; black in both halves.
TEST(ScreenPixels, ForeignScreenColours) {
  Bytes data(6912, 0xFF);  // every pixel ink
  for (int row = 0; row < 24; ++row)
    for (int c = 0; c < 32; ++c)
      data[6144 + static_cast<std::size_t>(row * 32 + c)] =
          static_cast<std::uint8_t>(c % 8 | (c >= 16 ? 0x40 : 0));
  Picture picture = drawn(draw_foreign_screen(data, FlashFrame::kFirst));
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 192);
  const Colour normal[8] = {{0, 0, 0},     {0, 0, 215},   {215, 0, 0},   {215, 0, 215},
                            {0, 215, 0},   {0, 215, 215}, {215, 215, 0}, {215, 215, 215}};
  for (int y = 0; y < 192; y += 7)
    for (int c = 0; c < 32; ++c) {
      Colour want = normal[c % 8];
      if (c >= 16)
        for (std::uint8_t* channel : {&want.red, &want.green, &want.blue})
          if (*channel != 0) *channel = 255;
      EXPECT_EQ(pixel(picture, c * 8 + 3, y), want) << c << "," << y;
    }
}

// Each packing of a file of each mode draws the pixels of the plain file, read from a disk:
// packed as the screen fixture packs, and compressed with other escapes, blocks of other
// sizes and end bytes before the palette area.
TEST(ScreenPacking, EveryPackingDrawsThePlainPixels) {
  for (int mode = 1; mode <= 4; ++mode) {
    Bytes screen = pattern_bytes(screen_memory(mode), static_cast<std::uint32_t>(mode));
    // Runs, and the escapes of both packers, among the pattern.
    std::fill_n(screen.begin() + 100, 700, std::uint8_t{0x55});
    std::fill_n(screen.begin() + 900, 300, std::uint8_t{0xAA});
    std::fill_n(screen.begin() + 1300, 5, std::uint8_t{0x12});
    std::fill(screen.begin() + 2000, screen.end(), std::uint8_t{0x11});
    std::array<std::uint8_t, 16> table_a = startup_table(mode), table_b = table_a;
    table_b[3] = 0x0F;
    Bytes plain = screen_file_data(mode, screen, table_a, table_b,
                                   {{20, 3, 0x6A, 0x2B}, {90, 1, 0x33, 0x44}});
    FixtureImage image;
    std::size_t used = 0;
    const StoredPacking packings[] = {StoredPacking::kPlain, StoredPacking::kBytes,
                                      StoredPacking::kNibbles};
    const char* names[] = {"PLAIN", "BYTES", "NIBBLES"};
    for (int i = 0; i < 3; ++i)
      used += add_screen_file(image, i, names[i], mode, plain, packings[i], used);
    used += add_compressed_file(image, 3, "SAVE2", kTypeScreen, plain,
                                compress_bytes(plain, {.escape = 0x12, .block_size = 1000}),
                                SaveMode::kBytes, mode, used);
    used += add_compressed_file(image, 4, "SAVE3", kTypeScreen, plain,
                                compress_nibbles(plain, mode, {.escape = 1, .shortest_run = 6,
                                                               .end_bytes_before_palette = 2}),
                                SaveMode::kNibbles, mode, used);
    for (int i = 1; i < 5; ++i)
      EXPECT_LT(image.slot(i)[kEntrySectorCountLow], image.slot(0)[kEntrySectorCountLow]) << i;
    for (FlashFrame frame : {FlashFrame::kFirst, FlashFrame::kSecond}) {
      Picture want = drawn(mode, plain, frame);
      for (int i = 0; i < 5; ++i) {
        Picture got = drawn(draw_screen_file(image.disk(), image.slot(i), frame));
        EXPECT_EQ(got.width, want.width);
        EXPECT_TRUE(got.rgb == want.rgb) << "mode " << mode << " packing " << i;
      }
    }
  }
}

TEST(ScreenFile, RefusalsFromTheDisk) {
  FixtureImage image;
  std::size_t used = 0;
  Bytes plain = screen_file_data(4, filled(4, 0x77));
  Bytes noisy = screen_file_data(4, pattern_bytes(24576, 3));
  // Stores a file with add_screen_file and returns its first sector.
  auto add = [&](int index, const char* name, int mode, const Bytes& data, StoredPacking packing) {
    std::pair<TrackNumber, SectorNumber> first = FixtureImage::data_sectors(1, used)[0];
    used += add_screen_file(image, index, name, mode, data, packing, used);
    return first;
  };
  add(0, "FLAG10", 4, plain, StoredPacking::kFlag10);
  add(1, "SHORT", 2, Bytes(14335, 0), StoredPacking::kPlain);
  image.add_file(2, "CODE", Bytes(100, 0), FixtureImage::data_sectors(1, used++));
  image.set_link(add(3, "BROKEN", 4, plain, StoredPacking::kPlain), {90, 1});
  image.set_link(add(4, "PBROKEN", 4, noisy, StoredPacking::kBytes), {90, 1});
  image.set_link(add(5, "PSHORT", 4, noisy, StoredPacking::kNibbles), {0, 0});
  used += add_foreign_screen(image, 6, "ZXSHORT", Bytes(6000, 0), used);
  add(7, "GOOD", 4, plain, StoredPacking::kNibbles);

  auto refusal = [&](int index) {
    return refusal_of(draw_screen_file(image.disk(), image.slot(index), FlashFrame::kFirst));
  };
  EXPECT_EQ(refusal(0), "the screen is packed in a way not known (flag bits 10)");
  EXPECT_EQ(refusal(1), "the file has 14335 bytes, fewer than the 14336 bytes of screen memory "
                        "of a mode 2 screen");
  EXPECT_EQ(refusal(2), "not a screen file: its type is CODE");
  // A broken chain is worded as check words it.
  EXPECT_EQ(refusal(3), "the link after track 11 sector 10 names no sector (track 90 sector 1); "
                        "the chain has 1 sector where the length needs 49");
  EXPECT_EQ(refusal(4), "the link after track 16 sector 9 names no sector (track 90 sector 1); "
                        "the chain has 1 sector where the length needs 2");
  EXPECT_EQ(refusal(5), "the compressed data ends before the file does");
  EXPECT_EQ(draw_screen_file(image.disk(), image.slot(5), FlashFrame::kFirst).failure().reason,
            static_cast<int>(CompressedFault::kEndsEarly));
  EXPECT_EQ(refusal(6), "the file has 6000 bytes, fewer than the 6912 bytes of screen memory "
                        "of a ZX SCREEN$ screen");
  EXPECT_TRUE(all_pixels_are(drawn(draw_screen_file(image.disk(), image.slot(7), FlashFrame::kFirst)),
                             kGrey));
  EXPECT_EQ(screen_mode(image.slot(7)), 4);
  EXPECT_EQ(screen_packing(image.slot(7)), ScreenPacking::kNibbles);
}

}  // namespace
