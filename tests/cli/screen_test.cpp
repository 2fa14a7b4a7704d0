// End-to-end tests of screen, whose PNG pictures are decoded here and compared pixel by pixel
// with what each screen shows.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/layout.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct DecodedPng {
  int width = 0, height = 0;
  Bytes rgb;
};

// The PNG's pixels as RGB; the test fails when the bytes are not a PNG of 8-bit samples, RGB
// or indexed colour, not interlaced.
DecodedPng decode_png(const Bytes& png) {
  DecodedPng decoded;
  const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 33 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    ADD_FAILURE() << "not a PNG file (" << png.size() << " bytes)";
    return decoded;
  }
  // The header chunk: width, height, bit depth, colour type, compression, filter, interlace.
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_TRUE(png[25] == 2 || png[25] == 3) << "colour type " << int(png[25]);
  EXPECT_EQ(png[28], 0) << "interlace";
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()),
                                                &decoded.width, &decoded.height, &channels, 3);
  if (pixels == nullptr) {
    ADD_FAILURE() << "the PNG does not decode: " << stbi_failure_reason();
    return decoded;
  }
  decoded.rgb.assign(pixels, pixels + static_cast<std::size_t>(decoded.width * decoded.height) * 3);
  stbi_image_free(pixels);
  return decoded;
}

using Expected = std::function<Colour(int x, int y)>;

// Whether the picture is width x height with every pixel as expected; names the first that
// is not.
testing::AssertionResult pixels_are(const DecodedPng& picture, int width, int height,
                                    const Expected& expected) {
  if (picture.width != width || picture.height != height)
    return testing::AssertionFailure() << "the picture is " << picture.width << " x "
                                       << picture.height << ", not " << width << " x " << height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::size_t at = static_cast<std::size_t>(y * width + x) * 3;
      Colour got{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
      if (Colour want = expected(x, y); got != want)
        return testing::AssertionFailure()
               << "pixel " << x << "," << y << " is " << int(got.red) << "," << int(got.green)
               << "," << int(got.blue) << ", not " << int(want.red) << "," << int(want.green)
               << "," << int(want.blue);
    }
  return testing::AssertionSuccess();
}

testing::AssertionResult all_pixels_are(const DecodedPng& picture, int width, int height,
                                        Colour colour) {
  return pixels_are(picture, width, height, [&](int, int) { return colour; });
}

// A screen with known pixels, and what they are.
struct ScreenCase {
  std::string name;
  int mode = 0;  // 0: the other computer's screen (type 7)
  Bytes data;
  int width = 256, height = 192;
  Expected expected;
};

bool ink_bit(std::uint8_t byte, int x) { return (byte & (0x80 >> (x % 8))) != 0; }

// Mode 1: rows of ink on every third line, stripes between; each cell its own ink, paper and
// brightness.
ScreenCase mode1_case() {
  auto bitmap = [](int x, int y) -> std::uint8_t {
    return y % 3 == 0 ? 0xFF : (x / 8 % 2 != 0 ? 0x0F : 0x00);
  };
  auto ink = [](int row, int c) { return (row + c) % 8; };
  auto paper = [](int row, int) { return (row * 3 + 1) % 8; };
  auto bright = [](int row, int) { return row % 2 * 8; };
  Bytes screen(screen_memory(1), 0);
  for (int y = 0; y < 192; ++y)
    for (int c = 0; c < 32; ++c) screen[cell_layout_offset(y, c)] = bitmap(c * 8, y);
  for (int row = 0; row < 24; ++row)
    for (int c = 0; c < 32; ++c)
      screen[6144 + static_cast<std::size_t>(row * 32 + c)] = static_cast<std::uint8_t>(
          ink(row, c) | paper(row, c) << 3 | (bright(row, c) != 0 ? 0x40 : 0));
  return {"MODE1", 1, screen_file_data(1, screen), 256, 192, [=](int x, int y) {
            int row = y / 8, c = x / 8;
            int entry = (ink_bit(bitmap(x, y), x) ? ink(row, c) : paper(row, c)) + bright(row, c);
            return kStartupRgb[static_cast<std::size_t>(entry)];
          }};
}

// Mode 2: an attribute for every 8 x 1 pixels.
ScreenCase mode2_case() {
  auto bitmap = [](int c, int y) -> std::uint8_t { return (y + c) % 4 == 0 ? 0xAA : 0x3C; };
  auto entries = [](int c, int y) {
    int half = y / 8 % 2 * 8;
    return std::pair{y % 8 + half, (c + 3) % 8 + half};
  };
  Bytes screen(screen_memory(2), 0x5A);  // bytes 6144 to 8191 are not drawn
  for (int y = 0; y < 192; ++y)
    for (int c = 0; c < 32; ++c) {
      auto [ink, paper] = entries(c, y);
      screen[static_cast<std::size_t>(y * 32 + c)] = bitmap(c, y);
      screen[8192 + static_cast<std::size_t>(y * 32 + c)] =
          static_cast<std::uint8_t>(ink % 8 | paper % 8 << 3 | (ink >= 8 ? 0x40 : 0));
    }
  return {"MODE2", 2, screen_file_data(2, screen), 256, 192, [=](int x, int y) {
            auto [ink, paper] = entries(x / 8, y);
            return kStartupRgb[static_cast<std::size_t>(ink_bit(bitmap(x / 8, y), x) ? ink : paper)];
          }};
}

// Mode 3: four pixels a byte in the four-colour set, drawn 512 x 384.
ScreenCase mode3_case() {
  auto entry = [](int x, int y) { return (x / 3 + y) % 4; };
  Bytes screen(screen_memory(3), 0);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 512; ++x)
      screen[static_cast<std::size_t>(y * 128 + x / 4)] |=
          static_cast<std::uint8_t>(entry(x, y) << (6 - 2 * (x % 4)));
  return {"MODE3", 3, screen_file_data(3, screen), 512, 384, [=](int x, int y) {
            return kMode3Rgb[static_cast<std::size_t>(entry(x, y / 2))];
          }};
}

// Mode 4: two pixels a byte, any of the 16 entries.
ScreenCase mode4_case() {
  auto entry = [](int x, int y) { return (x / 5 + 3 * y) % 16; };
  Bytes screen(screen_memory(4), 0);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      screen[static_cast<std::size_t>(y * 128 + x / 2)] |=
          static_cast<std::uint8_t>(entry(x, y) << (x % 2 == 0 ? 4 : 0));
  return {"MODE4", 4, screen_file_data(4, screen), 256, 192, [=](int x, int y) {
            return kStartupRgb[static_cast<std::size_t>(entry(x, y))];
          }};
}

// The other computer's screen: mode 1's layout in fixed colours, 215 a channel, 255 bright.
ScreenCase foreign_case() {
  auto bitmap = [](int y) -> std::uint8_t { return y % 2 != 0 ? 0xF0 : 0x0F; };
  Bytes data(6912, 0);
  for (int y = 0; y < 192; ++y)
    for (int c = 0; c < 32; ++c) data[cell_layout_offset(y, c)] = bitmap(y);
  for (int row = 0; row < 24; ++row)
    for (int c = 0; c < 32; ++c)
      data[6144 + static_cast<std::size_t>(row * 32 + c)] =
          static_cast<std::uint8_t>(c % 8 | row % 8 << 3 | (c >= 16 ? 0x40 : 0));
  return {"ZXSCREEN", 0, data, 256, 192, [=](int x, int y) {
            int colour = ink_bit(bitmap(y), x) ? x / 8 % 8 : y / 8 % 8;
            std::uint8_t on = x / 8 >= 16 ? 255 : 215;
            auto channel = [&](int bit) { return (colour >> bit & 1) != 0 ? on : std::uint8_t{0}; };
            return Colour{channel(1), channel(2), channel(0)};
          }};
}

// An image with the cases, each SCREEN$ case also byte-packed (as NAMEB) and nibble-packed (as
// NAMEN).
void save_cases(const std::vector<ScreenCase>& cases, const std::string& path) {
  FixtureImage image;
  std::size_t used = 0;
  int slot = 0;
  for (const ScreenCase& c : cases) {
    if (c.mode == 0) {
      used += add_foreign_screen(image, slot++, c.name, c.data, used);
      continue;
    }
    used += add_screen_file(image, slot++, c.name, c.mode, c.data, StoredPacking::kPlain, used);
    used += add_screen_file(image, slot++, c.name + "B", c.mode, c.data, StoredPacking::kBytes, used);
    used += add_screen_file(image, slot++, c.name + "N", c.mode, c.data, StoredPacking::kNibbles,
                            used);
  }
  image.save(path);
}

// Each mode, plain and in both packings, and the other computer's screen: the picture in
// NAME.png has exactly the pixels the screen shows.
TEST(ScreenCommand, PixelsOfEachModeAndPacking) {
  TempDir dir;
  std::vector<ScreenCase> cases = {mode1_case(), mode2_case(), mode3_case(), mode4_case(),
                                   foreign_case()};
  save_cases(cases, dir.file("screens.dsk"));
  for (const ScreenCase& c : cases)
    for (const std::string& suffix : c.mode == 0 ? std::vector<std::string>{""}
                                                 : std::vector<std::string>{"", "B", "N"}) {
      std::string name = c.name + suffix;
      ProgramRun run = run_command({"screen", "screens.dsk", name}, "", dir.path().string());
      ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(pixels_are(decode_png(read_file(dir.file(name + ".png"))), c.width, c.height,
                             c.expected))
          << name;
    }
}

// Several screen files: each drawn to its own NAME.png; one that cannot be drawn is named and
// the others are still written.
TEST(ScreenCommand, SeveralFilesEachToItsOwnPicture) {
  TempDir dir;
  std::vector<ScreenCase> cases = {mode1_case(), mode3_case(), foreign_case()};
  save_cases(cases, dir.file("screens.dsk"));
  std::vector<std::string> args = {"screen", "screens.dsk"};
  for (const ScreenCase& c : cases) args.push_back(c.name);
  args.push_back("none");
  ProgramRun run = run_command(args, "", dir.path().string());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: screens.dsk: none: no such file\n");
  for (const ScreenCase& c : cases)
    EXPECT_TRUE(pixels_are(decode_png(read_file(dir.file(c.name + ".png"))), c.width, c.height,
                           c.expected))
        << c.name;
}

// The checks that can be done by hand: flash by the first frame unless --second-frame, and
// line changes from their own line down.
TEST(ScreenCommand, FlashFramesAndLineChanges) {
  TempDir dir;
  FixtureImage image;
  std::array<std::uint8_t, 16> table_b = startup_table(1);
  table_b[0] = 0x22;
  std::size_t used = add_screen_file(
      image, 0, "FLASH", 1,
      screen_file_data(1, Bytes(screen_memory(1), 0), startup_table(1), table_b));
  std::vector<TestLineChange> changes;
  for (int line = 46; line <= 172; ++line)
    changes.push_back({static_cast<std::uint8_t>(line), 0, static_cast<std::uint8_t>(172 - line),
                       static_cast<std::uint8_t>(172 - line)});
  add_screen_file(image, 1, "LINES", 4,
                  screen_file_data(4, Bytes(screen_memory(4), 0), startup_table(4),
                                   startup_table(4), changes),
                  StoredPacking::kPlain, used);
  image.save(dir.file("screens.dsk"));

  ProgramRun first = run_command({"screen", "-o", "first.png", "screens.dsk", "flash"}, "",
                                 dir.path().string());
  ProgramRun second = run_command({"screen", "--second-frame", "-o", "second.png", "screens.dsk",
                                   "flash"},
                                  "", dir.path().string());
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(all_pixels_are(decode_png(read_file(dir.file("first.png"))), 256, 192, {0, 0, 0}));
  EXPECT_TRUE(
      all_pixels_are(decode_png(read_file(dir.file("second.png"))), 256, 192, {219, 0, 0}));

  ProgramRun lines = run_command({"screen", "screens.dsk", "LINES"}, "", dir.path().string());
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  DecodedPng picture = decode_png(read_file(dir.file("LINES.png")));
  EXPECT_TRUE(pixels_are(picture, 256, 192, [&](int, int y) {
    std::size_t at = static_cast<std::size_t>(y * 256) * 3;  // each row is one colour
    if (y <= 45 || y >= 172) return Colour{0, 0, 0};
    if (y == 46) return Colour{255, 255, 182};
    if (y == 47) return Colour{182, 255, 255};
    if (y == 171) return Colour{0, 0, 73};
    return Colour{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
  }));
}

// Where the picture goes: NAME.png made safe for the host, -o FILE, or -o - for standard
// output; an existing file is kept unless -f.
TEST(ScreenCommand, OutputPlaces) {
  TempDir dir;
  FixtureImage image;
  Bytes grey = screen_file_data(4, Bytes(screen_memory(4), 0x77));
  std::size_t used = add_screen_file(image, 0, "a/b:c", 4, grey);
  Bytes blank(screen_memory(1), 0);  // clear pixels on paper 7
  std::fill(blank.begin() + 6144, blank.end(), std::uint8_t{0x38});
  add_screen_file(image, 1, "con", 1, screen_file_data(1, blank), StoredPacking::kPlain, used);
  image.save(dir.file("screens.dsk"));
  const std::string cwd = dir.path().string();

  ProgramRun run = run_command({"screen", "screens.dsk", "A/B:C"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  run = run_command({"screen", "screens.dsk", "c?n"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"screens.dsk", "a%2Fb%3Ac.png", "%63on.png"}));
  Bytes picture = read_file(dir.file("a%2Fb%3Ac.png"));
  EXPECT_TRUE(all_pixels_are(decode_png(picture), 256, 192, {182, 182, 182}));

  ProgramRun piped = run_command({"screen", "-o", "-", "screens.dsk", "a/b:c"}, "", cwd);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.raw_out, std::string(picture.begin(), picture.end()));

  // An existing file is kept, and the command fails; -f replaces it.
  write_file(dir.file("kept.png"), std::string("mine"));
  run = run_command({"screen", "-o", "kept.png", "screens.dsk", "a/b:c"}, "", cwd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "dskutil: screens.dsk: a\\x2Fb:c: 'kept.png' exists; -f replaces it\n");
  EXPECT_EQ(read_file(dir.file("kept.png")), Bytes({'m', 'i', 'n', 'e'}));
  run = run_command({"screen", "-o", "a%2Fb%3Ac.png", "screens.dsk", "con"}, "", cwd);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(read_file(dir.file("a%2Fb%3Ac.png")), picture);
  run = run_command({"screen", "-f", "-o", "kept.png", "screens.dsk", "a/b:c"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(read_file(dir.file("kept.png")), picture);
  run = run_command({"screen", "-f", "screens.dsk", "con"}, "", cwd);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(all_pixels_are(decode_png(read_file(dir.file("%63on.png"))), 256, 192,
                             {182, 182, 182}));
}

// A file that is no screen, too short for its mode, or packed in the unknown way; a name that
// matches nothing or two files; an image that cannot be read: each refused with the reason,
// exit status 1, nothing written. A wrong command line: exit status 2.
TEST(ScreenCommand, RefusalsWriteNothing) {
  TempDir dir;
  FixtureImage image;
  std::size_t used = add_screen_file(image, 0, "SHORT", 3, Bytes(24575, 0));
  used += add_screen_file(image, 1, "FLAG10", 4, screen_file_data(4, Bytes(screen_memory(4), 0)),
                          StoredPacking::kFlag10, used);
  image.add_file(2, "CODE", Bytes(10, 0), FixtureImage::data_sectors(1, used++));
  used += add_foreign_screen(image, 3, "ZXSHORT", Bytes(6911, 0), used);
  image.save(dir.file("screens.dsk"));
  write_file(dir.file("small.dsk"), Bytes(1000, 0));
  const std::string cwd = dir.path().string();

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"screens.dsk", "short"}, 1,
       "dskutil: screens.dsk: SHORT: the file has 24575 bytes, fewer than the 24576 bytes of "
       "screen memory of a mode 3 screen; nothing is written\n"},
      {{"screens.dsk", "flag10"}, 1,
       "dskutil: screens.dsk: FLAG10: the screen is packed in a way not known (flag bits 10); "
       "nothing is written\n"},
      {{"-o", "-", "screens.dsk", "code"}, 1,
       "dskutil: screens.dsk: CODE: not a screen file: its type is CODE; nothing is written\n"},
      {{"screens.dsk", "zxshort"}, 1,
       "dskutil: screens.dsk: ZXSHORT: the file has 6911 bytes, fewer than the 6912 bytes of "
       "screen memory of a ZX SCREEN$ screen; nothing is written\n"},
      {{"screens.dsk", "none"}, 1, "dskutil: screens.dsk: none: no such file\n"},
      {{"-o", "x.png", "screens.dsk", "*SHORT"}, 1,
       "dskutil: screens.dsk: *SHORT: matches 2 files; -o writes one picture\n"},
      {{"small.dsk", "x"}, 1, ""},
      {{"screens.dsk"}, 2, "dskutil: screen: NAME is required\nTry 'dskutil help screen'.\n"},
      {{"--frame", "screens.dsk", "x"}, 2, ""},
      {{"-o", "x.png", "screens.dsk", "a", "b"}, 2,
       "dskutil: screen: -o writes one picture; give one NAME\nTry 'dskutil help screen'.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"screen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = run_command(args, "", cwd);
    EXPECT_EQ(run.exit_code, c.status) << c.args.back();
    EXPECT_EQ(run.raw_out, "") << c.args.back();
    if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
    else EXPECT_NE(run.err, "") << c.args.back();
  }
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"screens.dsk", "small.dsk"}));
}

}  // namespace
