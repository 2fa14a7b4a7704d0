// The project's layers and the check that no source file includes a header of a layer above its
// own: host/ <- image/ <- fs/ <- content/ <- the front ends (commands/; menu/ with console/
// below it; program/ over both), commands/ and menu/ never including each other.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One include that points the wrong way: where it is, what it names and why it may not.
struct LayeringViolation {
  std::string file;  // relative to the tree's root, with '/' between folders
  int line = 0;      // counting from 1
  std::string include;
  std::string reason;
  std::string verb = "includes";  // "uses" for a name, "compiles" for a build file's source
  bool operator==(const LayeringViolation&) const = default;
};

// Every include in the layers' folders under root that names a header of a folder its file may
// not use, in the order of the files' paths and then of their lines. A test file (`_test.cpp`)
// may also include the test helpers of tests/ and fuzz/; fuzz/, bench/ and tests/ themselves are
// not checked.
std::vector<LayeringViolation> find_layering_violations(const std::filesystem::path& root);

// Every message text of commands/ that web/'s page (page.cpp, page.js, index.html) writes out
// again instead of showing what the library returns: the string literals of commands/'s
// sources (not its tests) of twelve or more characters and three words or more, each found in
// a line of a file of the page that is no comment, at that line.
std::vector<LayeringViolation> find_repeated_words(const std::filesystem::path& root);

// "file:line: includes \"header\": reason", as the check prints each one.
std::string describe(const LayeringViolation& violation);
