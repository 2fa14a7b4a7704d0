// End-to-end tests of map: the text map of a damaged disk, its colours where they belong and
// nowhere else, and the SVG picture read back as XML.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "fs/allocation.h"
#include "fs/check.h"
#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_support.h"

namespace {

// The map of mapped_damage_image: ALPHA (A) on cylinder 10, its sector 3 on the chain only (~)
// and sector 6 claimed by B&<ETA> too (*); B&<ETA> (B) on cylinder 20; G\x01MMA's broken chain
// (!) on cylinder 2 of side 1; the erased entry's sectors (-) on cylinder 40.
const char* const kGoldenMap =
    "cylinder  1111111111222222222233333333334444444444555555555566666666667777777777\n"
    "01234567890123456789012345678901234567890123456789012345678901234567890123456789\n"
    "side 0, tracks 0 to 79: a row for each sector, 1 to 10 down\n"
    "####......A.........B...................-.......................................\n"
    "####......A.........B...................-.......................................\n"
    "####......~.........B...........................................................\n"
    "####......A.....................................................................\n"
    "####......A.....................................................................\n"
    "####......*.....................................................................\n"
    "####............................................................................\n"
    "####............................................................................\n"
    "####............................................................................\n"
    "####............................................................................\n"
    "side 1, tracks 128 to 207: a row for each sector, 1 to 10 down\n"
    "..!.............................................................................\n"
    "..!.............................................................................\n"
    "..!.............................................................................\n"
    "..!.............................................................................\n"
    "................................................................................\n"
    "................................................................................\n"
    "................................................................................\n"
    "................................................................................\n"
    "................................................................................\n"
    "................................................................................\n"
    "\n"
    ".  free\n"
    "-  held by the map of an erased entry: not free\n"
    "#  directory\n"
    "~  on a file's chain but not in its map, or the other way\n"
    "!  of a file whose chain is broken\n"
    "*  claimed by two files\n"
    "A  ALPHA         6 sectors\n"
    "B  B&<ETA>       4 sectors\n"
    "C  G\\x01MMA      4 sectors\n";

// The text with its SGR sequences (ESC [ digits and semicolons m) taken out.
std::string without_colour(const std::string& text) {
  // A sequence is dropped when its digits and semicolons run up to an m, so ESC [32m A ESC [0m
  // leaves A. Anything else beginning with ESC [ stays in the result, where a comparison with the
  // plain map then fails on it.
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.compare(at, 2, "\x1b[") == 0) {
      std::size_t end = text.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && text[end] == 'm') {
        // end is on the m, and the loop's own ++at steps past it.
        at = end;
        continue;
      }
    }
    out.push_back(text[at]);
  }
  return out;
}

// A disk image saved in a fresh folder.
struct SavedImage {
  // Declared before path, whose initialiser calls dir.file: members are built in the order of
  // their declaration.
  TempDir dir;
  std::string path = dir.file("disk.dsk");
  explicit SavedImage(const FixtureImage& image) { image.save(path); }
};

// Sets an environment variable (or unsets it, for none) while it lives; the program under
// test inherits the test's environment.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string, since setenv or unsetenv may invalidate the pointer
    // getenv returned.
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    // An empty optional means the variable was not set before, which differs from set to an empty
    // string, so it is unset again and not set to "".
    if (before_) setenv(name_, before_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Held as a pointer, not a copy: the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> before_;
};

TEST(Map, ADamagedDiskAsTextShowsWhatCheckFindsWhereItIs) {
  SavedImage image(mapped_damage_image());
  ProgramRun run = run_command({"map", image.path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The legend counts claims, not letters drawn. ALPHA's 6 sectors are four A, the ~ and the *;
  // the * also counts for B&<ETA>, whose 4 are three B and that one.
  EXPECT_EQ(run.out, kGoldenMap);
  EXPECT_EQ(run.err, "");
  // The lambda returns its vector by value, and the range for keeps that temporary alive until the
  // loop ends. The limit covers the legend as well as the grid.
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         for (std::size_t start = 0, end; start < run.out.size(); start = end + 1)
           lines.push_back(run.out.substr(start, (end = run.out.find('\n', start)) - start));
         return lines;
       }())
    EXPECT_LE(line.size(), 80u) << line;

  // check names the same damage, at the same sectors.
  ProgramRun check = run_command({"check", image.path});
  // The ~ and * of the map are sectors 3 and 6 of track 10. The chain that stops after 2 of 4
  // sectors is the column of four ! on side 1.
  for (const char* finding : {"ALPHA: error: 1 sector of the chain, from track 10 sector 3, not in the map",
                              "G\\x01MMA: error: the chain ends after 2 sectors where the length needs 4",
                              "B&<ETA>: error: shares 1 sector, from track 10 sector 6, with ALPHA"})
    EXPECT_NE(check.out.find(finding), std::string::npos) << finding << "\n" << check.out;
}

// The output is captured here, not shown on a terminal, so auto must stay plain, while always must
// colour even with NO_COLOR set.
TEST(Map, ColourOnlyWhenAskedForOrAtATerminalWithoutNoColor) {
  SavedImage image(mapped_damage_image());
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> no_color;
    bool coloured;
  };
  for (const Case& c : std::vector<Case>{{{}, std::nullopt, false},
                                         {{"--color", "auto"}, std::nullopt, false},
                                         {{"--color", "never"}, std::nullopt, false},
                                         {{"--color", "always"}, std::nullopt, true},
                                         {{"--color", "always"}, "1", true}}) {
    // Set anew for each case and restored at the end of it. With no value it unsets NO_COLOR, so a
    // setting in the tester's own shell cannot change the result.
    ScopedEnvironment no_color("NO_COLOR", c.no_color);
    std::vector<std::string> args = {"map"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(image.path);
    ProgramRun run = run_command(args);
    // Options are either empty or a pair, so options[1] is the word after --color.
    std::string what = (c.options.empty() ? "no option" : c.options[1]) + (c.no_color ? ", NO_COLOR" : "");
    EXPECT_EQ(run.exit_code, 0) << what;
    EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.coloured) << what;
    // Colour may add sequences but must not move or change a character: stripped, the text has to
    // equal the plain map.
    EXPECT_EQ(without_colour(run.out), kGoldenMap) << what;
    if (c.coloured) {
      // In SGR codes 1;31 is bold red, 32 green, 33 yellow and 0 the reset. Each search includes
      // the reset right after the symbol, so colour running on past it would not match.
      EXPECT_NE(run.out.find("\x1b[1;31m*\x1b[0m"), std::string::npos) << "damage in red";
      EXPECT_NE(run.out.find("\x1b[32mA\x1b[0m"), std::string::npos) << "ALPHA in its colour";
      EXPECT_NE(run.out.find("\x1b[33mB\x1b[0m"), std::string::npos) << "B&<ETA> in another";
    }
  }
}

// The program's standard output, run with arguments on a pseudo-terminal (native builds only).
std::optional<std::string> run_at_terminal(const std::vector<std::string>& arguments) {
  // No value means that the test cannot be run here, not that it failed; the caller turns it into
  // a skip.
  if (std::getenv("DSKUTIL_EMULATOR") != nullptr) return std::nullopt;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  // argv points into the strings of args, so args must not grow or change once argv is filled.
  // execv needs the null pointer at the end.
  std::vector<std::string> args = {program_path()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The argument arrays are ready before the fork, which leaves the child with just system calls
  // to make before the program replaces it.
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output alone becomes the terminal; standard input and error stay those of the test.
    dup2(slave, 1);
    close(master);
    close(slave);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit, unlike exit, skips the exit handlers and buffered output
    // that the child copied from the test process.
    _exit(127);
  }
  // The parent's copy must go: while a slave descriptor is open anywhere, reading the master waits
  // for more instead of ending.
  close(slave);
  std::string out;
  char buffer[4096];
  // On Linux, reading the master fails with EIO once the last slave is closed, so a negative
  // result ends the loop just as 0 does.
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  close(master);
  // Waited for after the reading, not before: a child blocked on a full terminal buffer would
  // never exit.
  waitpid(pid, nullptr, 0);
  return out;
}

// The counterpart of the captured runs: with a terminal on standard output auto colours, a
// non-empty NO_COLOR stops it, and an explicit always still overrides NO_COLOR.
TEST(Map, AtATerminalColouredUnlessNoColorOrNever) {
  SavedImage image(mapped_damage_image());
  struct Case {
    std::string colour;
    std::optional<std::string> no_color;
    bool coloured;
  };
  for (const Case& c : std::vector<Case>{{"auto", std::nullopt, true},
                                         {"auto", "", true},  // set but empty counts as unset
                                         {"auto", "1", false},
                                         {"never", std::nullopt, false},
                                         {"always", "1", true}}) {
    ScopedEnvironment no_color("NO_COLOR", c.no_color);
    std::optional<std::string> out = run_at_terminal({"map", "--color", c.colour, image.path});
    // GTEST_SKIP returns from the test, so the lines below can rely on out holding a value.
    if (!out) GTEST_SKIP() << "pseudo-terminals with the native build only";
    // The terminal turns each line feed into carriage return and line feed on output, which would
    // make the comparison with the golden map fail.
    std::erase(*out, '\r');
    EXPECT_EQ(out->find('\x1b') != std::string::npos, c.coloured) << c.colour;
    EXPECT_EQ(without_colour(*out), kGoldenMap) << c.colour;
  }
}

// A small XML reader, strict enough to stand for a browser's: elements, attributes in double
// quotes, the five named entities and numeric ones, comments; no raw control byte but tab,
// line feed and carriage return.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<XmlElement> children;
  // The character data directly inside the element, with the pieces between its children joined
  // and white space kept. A child's text stays in the child.
  std::string text;
};

// A recursive descent over text_ with one shared cursor, at_: each reading method starts at the
// cursor and leaves it just after what it took. Malformed input that a method detects goes to
// fail, which throws. document starts from the cursor's initial position, so a reader serves for
// one call.
class XmlReader {
 public:
  explicit XmlReader(const std::string& text) : text_(text) {}

  XmlElement document() {
    for (char c : text_) {
      // Without the cast, bytes from 128 up would be negative where char is signed and be refused
      // as control bytes.
      auto byte = static_cast<unsigned char>(c);
      if (byte < 32 && c != '\n' && c != '\t' && c != '\r') fail("a control byte");
    }
    if (text_.starts_with("<?xml")) at_ = text_.find("?>") + 2;
    skip_space();
    XmlElement root = element();
    skip_space();
    // One root element is allowed, with nothing but white space after it; even a trailing comment
    // is refused.
    if (at_ != text_.size()) fail("text after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }
  void skip_space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  void expect(char c) {
    // The length is tested first, so running out of text is reported like a wrong character.
    if (at_ >= text_.size() || text_[at_] != c) fail(std::string("expected '") + c + "'");
    ++at_;
  }
  std::string name() {
    std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
                                  std::string_view("-_:.").find(text_[at_]) != std::string_view::npos))
      ++at_;
    // An empty name is an error, which also catches text that ends where a tag or attribute name
    // should begin.
    if (at_ == start) fail("expected a name");
    return text_.substr(start, at_ - start);
  }
  // Text up to `end`, its entities decoded; a raw < or & is an error.
  std::string characters(char end) {
    // Stops on `end` without taking it, or at the end of the text. The caller's next step expects
    // a particular character there and so reports the missing one.
    std::string out;
    while (at_ < text_.size() && text_[at_] != end) {
      char c = text_[at_++];
      // This can happen in attribute values alone: in element content `end` is itself <, so the
      // loop stops before it.
      if (c == '<') fail("a raw <");
      if (c != '&') {
        out.push_back(c);
        continue;
      }
      // at_ is already past the &. For &lt; the entity is "lt", and at_ then moves to one past the
      // semicolon.
      std::size_t semicolon = text_.find(';', at_);
      if (semicolon == std::string::npos) fail("an unended entity");
      std::string entity = text_.substr(at_, semicolon - at_);
      static const std::map<std::string, char> kNamed = {
          {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
      if (auto named = kNamed.find(entity); named != kNamed.end()) out.push_back(named->second);
      else if (entity.starts_with("#") && entity.size() > 1) out.push_back(static_cast<char>(std::stoi(entity.substr(1))));
      else fail("an unknown entity &" + entity + ";");
      at_ = semicolon + 1;
    }
    return out;
  }
  // Reads one element from its < to the end of its closing tag, calling itself for each child.
  XmlElement element() {
    expect('<');
    XmlElement element;
    element.name = name();
    for (;;) {
      skip_space();
      // Whatever is not / or > must begin an attribute, so a tag cut off by the end of the text
      // fails in name().
      if (at_ < text_.size() && (text_[at_] == '/' || text_[at_] == '>')) break;
      std::string attribute = name();
      expect('=');
      expect('"');
      std::string value = characters('"');
      expect('"');
      // emplace leaves an existing key alone and returns false, which is how a repeat shows.
      if (!element.attributes.emplace(attribute, value).second) fail("a repeated attribute");
    }
    // The loop above ends on / or > alone, so at_ is within the text here.
    if (text_[at_] == '/') {
      ++at_;
      expect('>');
      return element;
    }
    expect('>');
    for (;;) {
      // characters stops before the <, leaving it for the tests below to tell a comment, a closing
      // tag and a child apart. At the end of the text neither comparison matches, and the
      // recursive call fails on its missing <.
      element.text += characters('<');
      if (text_.compare(at_, 4, "<!--") == 0) {
        at_ = text_.find("-->", at_) + 3;
        continue;
      }
      if (text_.compare(at_, 2, "</") == 0) break;
      // this-> is needed because the local variable element hides the method.
      element.children.push_back(this->element());
    }
    at_ += 2;
    if (name() != element.name) fail("a closing tag of another element");
    expect('>');
    return element;
  }

  // A reference, not a copy: the string must live as long as the reader.
  const std::string& text_;
  std::size_t at_ = 0;
};

// Adds matches in document order, a parent before its children. The pointers lead into the tree,
// so it must outlive them and its child lists must not change.
void collect(const XmlElement& element, const std::string& name, std::vector<const XmlElement*>& out) {
  if (element.name == name) out.push_back(&element);
  for (const XmlElement& child : element.children) collect(child, name, out);
}

// What each sector's tooltip must say after its track and sector.
std::string expected_words(TrackNumber track, SectorNumber sector) {
  // The golden map's layout again, in words. The damaged sectors 3 and 6 of track 10 are picked
  // out before plain ALPHA, and track 130 is cylinder 2 of side 1, since side 1 starts at 128.
  if (track < 4) return "directory";
  if (track == 10 && sector <= 6) {
    if (sector == 3) return "ALPHA: on the chain, not in the map";
    if (sector == 6) return "claimed by ALPHA and B&<ETA>";
    return "ALPHA";
  }
  if (track == 20 && sector <= 3) return "B&<ETA>";
  // The chain gives out after 2 of the 4 sectors, so the first two are on it and the other two are
  // known from the map alone.
  if (track == 130 && sector <= 2) return "G\\x01MMA: on a broken chain";
  if (track == 130 && sector <= 4) return "G\\x01MMA: in the map, where the broken chain does not reach";
  if (track == 40 && sector <= 2) return "held by the map of an erased entry: not free";
  return "free";
}

TEST(Map, TheSvgHasARectangleForEachSectorNamingWhatIsThere) {
  SavedImage image(mapped_damage_image());
  std::string svg_path = image.dir.file("map.svg");
  // With a file already there, map has to replace it: were the old words left at the front, the
  // reader would fail at once for want of a <.
  write_file(svg_path, std::string("an older picture"));
  ProgramRun run = run_command({"map", "--svg", svg_path, image.path});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  Bytes bytes = read_file(svg_path);
  std::string svg(bytes.begin(), bytes.end());
  XmlElement root;
  try {
    root = XmlReader(svg).document();
  } catch (const std::runtime_error& error) {
    // FAIL returns from the test, so nothing below looks into a root that was never filled.
    FAIL() << "not well-formed: " << error.what();
  }
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attributes["xmlns"], "http://www.w3.org/2000/svg");

  std::vector<const XmlElement*> rectangles;
  collect(root, "rect", rectangles);
  std::map<std::string, std::string> tooltips;  // "track T sector S" -> the words after it
  for (const XmlElement* rectangle : rectangles) {
    // A sector's rectangle is the one with a tooltip; the legend's swatches have none.
    if (rectangle->children.empty()) continue;
    ASSERT_EQ(rectangle->children.size(), 1u);
    ASSERT_EQ(rectangle->children[0].name, "title");
    EXPECT_EQ(rectangle->attributes.count("class"), 0u) << "no CSS class: not every renderer "
                                                           "takes them";
    const std::string& title = rectangle->children[0].text;
    // The first colon divides the title, as the words may hold another: "track 10 sector 3: ALPHA:
    // on the chain, not in the map" keeps everything from ALPHA on.
    std::size_t colon = title.find(": ");
    ASSERT_NE(colon, std::string::npos) << title;
    EXPECT_TRUE(tooltips.emplace(title.substr(0, colon), title.substr(colon + 2)).second)
        << "two rectangles for " << title;
  }
  // 2 sides of 80 tracks of 10 sectors. Counted before the loop below, whose operator[] would add
  // an empty entry for a missing sector.
  EXPECT_EQ(tooltips.size(), 1600u);
  for (int number = 0; number < kImageSectors; ++number) {
    auto [track, sector] = numbered_sector(number);
    // A sector without a rectangle reads as an empty string, which matches none of the expected
    // words.
    EXPECT_EQ(tooltips[sector_text(track, sector)], expected_words(track, sector))
        << sector_text(track, sector);
  }
  // The legend beside the grid names each file with its sectors.
  std::vector<const XmlElement*> texts;
  collect(root, "text", texts);
  std::vector<std::string> legend;
  for (const XmlElement* text : texts)
    if (text->text.find(" sectors") != std::string::npos) legend.push_back(text->text);
  // The order counts too: collect keeps that of the document, and the files must come as in the
  // text map's legend, with the same numbers.
  EXPECT_EQ(legend, (std::vector<std::string>{"ALPHA, 6 sectors", "B&<ETA>, 4 sectors",
                                              "G\\x01MMA, 4 sectors"}));
}

// Every byte of 80 directory tracks at random, every map full: some 1600 files with names of
// any bytes, all claiming every sector, over chains that loop and leave the disk.
FixtureImage hostile_image() {
  FixtureImage image;
  // A fixed seed, and a generator whose sequence the C++ standard defines, give the same image on
  // each run, so a failure can be repeated.
  std::mt19937 random(23);
  for (TrackNumber track = 0; track < kCylinders; ++track)
    for (SectorNumber sector = 1; sector <= kSectorsPerTrack; ++sector)
      for (std::uint8_t& byte : image.sector_data({track, sector}))
        byte = static_cast<std::uint8_t>(random());
  image.set_kind(76);
  for (int index = 0; index < slot_count(image.disk()); ++index) {
    DirectoryEntry entry = image.slot(index);
    // Whatever the random byte was, setting its low bit makes the status non-zero; the other bits
    // stay random.
    entry[kEntryStatus] |= 1;
    std::ranges::fill(entry_map(entry), 0xFF);
  }
  return image;
}

TEST(Map, BoundedAndPrintableOnAHostileImage) {
  SavedImage image(hostile_image());
  ProgramRun text = run_command({"map", image.path});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("*"), std::string::npos);
  EXPECT_NE(text.out.find("+  "), std::string::npos) << "files past the 62 letters";
  // ASSERT stops at the first bad byte instead of reporting thousands. Bytes from 128 up fail as
  // well, being either negative or above 126.
  for (char c : text.out) ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
  // Run inside the image's folder, so both names are relative; disk.dsk is the name SavedImage
  // gives its file.
  ProgramRun svg = run_command({"map", "--svg", "map.svg", "disk.dsk"}, "", image.dir.path().string());
  ASSERT_EQ(svg.exit_code, 0) << svg.err;
  Bytes bytes = read_file(image.dir.file("map.svg"));
  std::string picture(bytes.begin(), bytes.end());
  // The reader refuses raw control bytes, < and &, so this passes only if random names are escaped
  // in the picture.
  EXPECT_NO_THROW(XmlReader(picture).document());
  ProgramRun out = run_command({"map", "--svg", "-", "disk.dsk"}, "", image.dir.path().string());
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.out, picture) << "--svg - writes the same picture to standard output";
}

TEST(Map, RefusalsLeaveNoPictureAndWrongCommandLines) {
  SavedImage image(mapped_damage_image());
  write_file(image.dir.file("short.dsk"), Bytes(1000, 0));
  // 1000 bytes are too few for a disk. The error must name the file, and the picture must not have
  // been created before the image was read.
  ProgramRun unread = run_command({"map", "--svg", image.dir.file("x.svg"), image.dir.file("short.dsk")});
  EXPECT_EQ(unread.exit_code, 1);
  EXPECT_NE(unread.err.find("short.dsk"), std::string::npos) << unread.err;
  EXPECT_FALSE(file_exists(image.dir.file("x.svg")));

  // The folder none does not exist, so the image reads well and it is the writing that fails.
  ProgramRun no_folder = run_command({"map", "--svg", image.dir.file("none/x.svg"), image.path});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_NE(no_folder.err.find("cannot write"), std::string::npos) << no_folder.err;

  // Wrong command lines exit with 2, against 1 for the failures above: no image, an unknown colour
  // word, two images, and --svg without its value.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"map"},
                                             {"map", "--color", "sometimes", image.path},
                                             {"map", image.path, image.path},
                                             {"map", "--svg"}}) {
    ProgramRun run = run_command(args);
    // The four command lines have 1, 4, 3 and 2 words, so the size tells which one failed.
    EXPECT_EQ(run.exit_code, 2) << args.size();
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
