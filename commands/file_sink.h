// Where a command's files go, each as soon as it is made, so that no more than one file's bytes
// are held at a time whatever the number of files: the shell writes each into a host folder it
// was given (or to the one path, or the standard output, that the user named), the page
// gathers them into a download. A file's place is given as the names of its folders and its
// own name, one level a part, each a name the command made.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/result.h"

class FileSink {
 public:
  virtual ~FileSink() = default;
  // A folder at the place `parts` names, made when missing.
  virtual Status folder(std::span<const std::string> parts) = 0;
  // A file at the place `parts` names, of these bytes. A failure's message says why it was not
  // written, in words that follow `IMAGE: NAME: `.
  virtual Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) = 0;
};

// A sink that keeps every file in memory, in order: for the tests, and a front end that gathers
// a few files.
class KeptFiles : public FileSink {
 public:
  struct Kept {
    std::vector<std::string> parts;
    std::vector<std::uint8_t> bytes;  // empty for a folder
    bool is_folder = false;
  };
  Status folder(std::span<const std::string> parts) override {
    kept.push_back({{parts.begin(), parts.end()}, {}, true});
    return {};
  }
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override {
    kept.push_back({{parts.begin(), parts.end()}, {bytes.begin(), bytes.end()}, false});
    return {};
  }
  std::vector<Kept> kept;
};
