// Host names from disk names.
#include "commands/host_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Passes the string's own length, so names with zero bytes or bytes above 127 reach safe_host_name
// whole.
std::string host(const std::string& disk) {
  return safe_host_name(std::span(reinterpret_cast<const std::uint8_t*>(disk.data()), disk.size()));
}

TEST(HostNames, SafeOnEitherSystem) {
  // The near misses matter as much as the escapes: COM0, CONSOLE, CONIN and CONOUT$1 are not
  // devices and must stay unchanged. In "A. ." everything after the A is a trailing run, so its
  // inner space is escaped too.
  const std::pair<std::string, std::string> cases[] = {
      {"GAME      ", "GAME"},        {"a/b\\c:d", "a%2Fb%5Cc%3Ad"},   {"50%", "50%25"},
      {"DOT.", "DOT%2E"},            {"A. .", "A%2E%20%2E"},           {"  LEAD", "  LEAD"},
      {"con", "%63on"},              {"Com1.txt", "%43om1.txt"},        {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},        {"", "%20"},                      {"          ", "%20"},
      {"CONOUT$", "%43ONOUT$"},      {"conin$.txt", "%63onin$.txt"},   {"CONIN", "CONIN"},
      {"nul .x", "%6Eul .x"},        {"LPT1 ", "%4CPT1"},              {"CONOUT$1", "CONOUT$1"},
      {std::string("\x1b[0m\xff", 5), "%1B[0m%FF"},                    {"what?*", "what%3F%2A"},
  };
  for (const auto& [disk, expected] : cases) EXPECT_EQ(host(disk), expected) << disk;
}

TEST(HostNames, DifferentNamesStayDifferent) {
  std::set<std::string> seen;
  int names = 0;
  // First bytes 0, 3, up to 255 are 86 values, with six endings each: 516 names. Byte 99 with "on"
  // gives "con", so a device name is among them.
  for (int a = 0; a < 256; a += 3)
    for (const char* rest : {"", ".", " x", "%41", "on", "%20"}) {
      std::string disk = std::string(1, static_cast<char>(a)) + rest;
      seen.insert(host(disk));
      ++names;
    }
  EXPECT_EQ(static_cast<int>(seen.size()), names);
}

// Every name get writes comes back as the name put stores: each byte in each place, the
// device names, trailing dots and spaces, and the empty name.
TEST(HostNames, ReadBackAsTheDiskName) {
  // Models what the round trip loses: trailing spaces go, and an empty name returns as one space
  // because it was written as "%20".
  auto trimmed = [](std::string name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? std::string(" ") : name;
  };
  std::vector<std::string> names = {"", "          ", "con", "LPT9.x", "A. .", "50%", "%41",
                                    "CONOUT$", "conin$.a", "AUX .b"};
  for (int byte = 0; byte < 256; ++byte) {
    std::string b(1, static_cast<char>(byte));
    // Puts the byte alone, first, last and doubled inside a name, since its place decides whether
    // a dot or space is escaped or dropped.
    for (const std::string& name : {b, b + "END", "AB" + b, "A" + b + b + "Z"})
      names.push_back(name);
  }
  for (const std::string& name : names)
    EXPECT_EQ(disk_name_of_host(host(name)), trimmed(name)) << host(name);
}

TEST(HostNames, OtherPercentSignsStayAsTheyAre) {
  for (const char* kept : {"50%OFF", "%2e", "%", "a%4", "%G0", "100%"})
    EXPECT_EQ(disk_name_of_host(kept), kept);
  EXPECT_EQ(disk_name_of_host("ST-CON%2E"), "ST-CON.");
  // Decoding is a single pass: "%25" gives "%", and the "41" after it is copied as plain text, not
  // read as a second escape.
  EXPECT_EQ(disk_name_of_host("%2541"), "%41");
}

}  // namespace
