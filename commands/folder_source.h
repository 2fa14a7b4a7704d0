// Where a command's host files come from when it reads a whole folder (pack): the front end's
// view of the folder, asked for one listing and one file at a time, so that no more than one
// file's bytes are held however many the folder has. The shell reads a host folder without
// following a link in it; a test or the page describes one in memory (FolderInMemory). A place
// in the folder is given as the names of its folders and its own name, one level a part.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

class FolderSource {
 public:
  enum class Kind { kRegular, kFolder, kLink, kOther };
  struct Entry {
    std::string name;
    Kind kind = Kind::kOther;
  };
  // Why a file cannot be had, as the reason of file()'s failure.
  enum class Fault {
    kNone,
    kMissing,     // nothing there, or no folder on the way
    kLink,        // a link there or on the way, which is never followed: the message says so
    kTooLarge,    // larger than any disk: the message is its length in bytes
    kUnreadable,  // not a regular file, or it cannot be read: the message says why
  };
  virtual ~FolderSource() = default;
  // The entries of the folder at parts (none: the top one), in the order they are found; a
  // failure's message says why the folder cannot be listed.
  virtual Result<std::vector<Entry>> entries(std::span<const std::string> parts) = 0;
  // The bytes of the regular file at parts; of at most an image's size.
  virtual Result<std::vector<std::uint8_t>> file(std::span<const std::string> parts) = 0;
  // The path messages show for the top folder, and for a name in a folder they show as `folder`.
  virtual std::string top() const = 0;
  virtual std::string inside(std::string_view folder, std::string_view name) const = 0;
};

// The words of a link refused where a folder is read: "'PATH' is a symbolic link; nothing is
// read through it", for the message of a kLink failure.
std::string link_refusal_text(std::string_view shown_path);

// A folder described in memory: its files and folders by their paths from the top ('/' between
// levels), in the order added, each folder on the way there too.
class FolderInMemory : public FolderSource {
 public:
  explicit FolderInMemory(std::string top = "folder") : top_(std::move(top)) {}
  FolderInMemory& add_file(const std::string& path, std::vector<std::uint8_t> bytes);
  FolderInMemory& add_folder(const std::string& path);
  // Something that is no regular file or folder: a link (kLink) or a device (kOther).
  FolderInMemory& add_other(const std::string& path, Kind kind);

  Result<std::vector<Entry>> entries(std::span<const std::string> parts) override;
  Result<std::vector<std::uint8_t>> file(std::span<const std::string> parts) override;
  std::string top() const override { return top_; }
  std::string inside(std::string_view folder, std::string_view name) const override;

  // How many times file() was asked for a file's bytes.
  std::size_t reads = 0;

 private:
  struct Item {
    std::string path;
    Kind kind = Kind::kOther;
    std::vector<std::uint8_t> bytes;
  };
  void add(const std::string& path, Kind kind, std::vector<std::uint8_t> bytes);
  const Item* find(const std::string& path) const;
  std::string top_;
  std::vector<Item> items_;
};
