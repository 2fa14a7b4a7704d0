// Names like the one typed: inner spaces, dots and case folded away, then a letter or two off.
#include "fs/name_suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture_image.h"

namespace {

std::vector<std::string> suggested(const DiskImage& disk, const std::string& typed,
                                   SuggestAmong among = SuggestAmong::kFiles) {
  std::vector<std::string> names;
  for (const FileInfo& file : similar_files(disk, typed, among)) {
    std::string path;
    for (const DosName& directory : file.directories)
      path += std::string(dos_name_text(directory).substr(0, dos_name_text(directory).find_last_not_of(' ') + 1)) + "/";
    std::string_view name = dos_name_text(file.name);
    names.push_back(path + std::string(name.substr(0, name.find_last_not_of(' ') + 1)));
  }
  return names;
}

TEST(NameSuggestions, FoldedSpacesDotsAndCaseThenTheFewestEdits) {
  FixtureImage image;
  image.store("POPCORN .M", pattern_bytes(10, 1));
  image.store("MYSTIC  .M", pattern_bytes(10, 2));
  image.store("Loader", pattern_bytes(10, 3));
  image.store("LOADER2", pattern_bytes(10, 4));
  image.store("AB", pattern_bytes(10, 5));
  add_directory_entry(image, 5, "games", 1, 0);
  image.store("prog.bin", pattern_bytes(10, 6));
  image.slot(6)[kEntryParentDirectory] = 1;
  image.store("GONE", pattern_bytes(10, 7));
  image.erase(7);
  struct Case {
    const char* typed;
    std::vector<std::string> names;
    SuggestAmong among = SuggestAmong::kFiles;
  };
  const Case cases[] = {
      {"POPCORN.M", {"POPCORN .M"}},
      {"popcornm", {"POPCORN .M"}},
      {"mystic.m", {"MYSTIC  .M"}},
      {"POP*.M", {"POPCORN .M"}},              // a pattern, folded as well
      {"POPCRN.M", {"POPCORN .M"}},            // a letter left out
      {"ONE", {}},                              // too short to guess at
      {"LAODER", {"Loader"}},                   // two side by side swapped
      {"LXADEX", {}},                           // two changed, in a name of six: too far
      {"LOADR", {"Loader"}},                    // one left out
      {"LOADER3", {"Loader", "LOADER2"}},       // both one edit off
      {"LOADER22", {"LOADER2"}},                // the nearer of the two
      {"AC", {}},                               // too short to guess at
      {"XYZZY", {}},
      {"GAMES/PROGBIN", {"games/prog.bin"}},    // a path, as a NAME takes it
      {"PROGBIN", {"games/prog.bin"}},          // its directory left out
      {"games/prgo.bin", {"games/prog.bin"}},
      {"POPCORN.N", {"POPCORN .M"}},
      {"games/POPCORN.M", {}},                  // edits only within the directory typed
      {"games/*.BIN", {"games/prog.bin"}},
      {"gone.", {"GONE"}, SuggestAmong::kErasedFiles},
      {"GONE", {}},                             // erased: not a file to use
      {"GAMES.", {"games"}, SuggestAmong::kDirectories},
      {"POPCORN.M", {}, SuggestAmong::kDirectories},
  };
  for (const Case& c : cases) EXPECT_EQ(suggested(image.disk(), c.typed, c.among), c.names) << c.typed;
}

TEST(NameSuggestions, AtMostThreeInDirectoryOrder) {
  FixtureImage image;
  for (const char* name : {"A.1", "A 1", "a1", "A..1", "A1"}) image.store(name, pattern_bytes(5, 1));
  EXPECT_EQ(suggested(image.disk(), "B2").size(), 0u);
  EXPECT_EQ(suggested(image.disk(), "A.1 "), (std::vector<std::string>{"A.1", "A 1", "a1"}));
}

}  // namespace
