// The file sinks of the shell: a command's files written to host files as they come.
#pragma once

#include <set>
#include <string>

#include "commands/file_sink.h"

// Files written below a folder (get -C DIR, screen, unpack; the current folder for an empty
// base), each at its parts' place and never through a link met below the folder; an existing
// file is kept unless replace. The folder itself is made when it is asked for and missing. A
// host file this sink has written is never replaced by another of the same command (two files
// of one name, or names one host takes for the same).
class FolderSink : public FileSink {
 public:
  FolderSink(std::string base, bool replace) : base_(std::move(base)), replace_(replace) {}
  Status folder(std::span<const std::string> parts) override;
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override;

 private:
  std::string base_;
  bool replace_;
  std::set<std::string> written_;  // paths with a to z folded, as a host that ignores case has them
};

// Files written to the one path the user named (get -o FILE), or to standard output for "-":
// each file there, whatever its parts; an existing file is kept unless replace.
class PathSink : public FileSink {
 public:
  PathSink(std::string path, bool replace) : path_(std::move(path)), replace_(replace) {}
  Status folder(std::span<const std::string>) override { return {}; }
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override;

 private:
  std::string path_;
  bool replace_;
};
