// The page's side of the commands' file sinks and folder sources: files gathered into one zip
// for a download, a folder handed over file by file (or as a zip) for pack, and the page's
// clock as a date.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/file_sink.h"
#include "commands/folder_source.h"
#include "fs/entry_fields.h"
#include "host/result.h"
#include "image/container_zip.h"

// Every file a command gives, gathered into one zip, below the folder `top` when one is named:
// a folder as a member of its path and '/', a file deflated. The page's downloads of several
// files are at most a disk's worth, so they are held until the zip is made.
class ZipOfFiles : public FileSink {
 public:
  explicit ZipOfFiles(std::string top = {}) : top_(std::move(top)) {}
  Status folder(std::span<const std::string> parts) override;
  Status file(std::span<const std::string> parts, std::span<const std::uint8_t> bytes) override;
  std::size_t file_count() const { return files_; }
  // The zip of what was given, in order.
  std::vector<std::uint8_t> finished() const { return new_zip(members_); }

 private:
  std::string path_of(std::span<const std::string> parts) const;
  std::string top_;
  std::vector<NewZipMember> members_;
  std::size_t files_ = 0;
};

// A folder the page hands over: its files by their paths ('/' between folders), each with its
// bytes, or why the page did not read it (larger than any disk, or what the browser said).
class HandedFolder : public FolderSource {
 public:
  explicit HandedFolder(std::string top) : files_(top), top_(std::move(top)) {}
  void add_file(const std::string& path, std::vector<std::uint8_t> bytes);
  // A file not read: larger than any disk when `why` is empty (`size` its length), otherwise
  // unreadable for that reason.
  void add_unread(const std::string& path, const std::string& why, std::uint64_t size = 0);
  // The members of a zip as the folder's files and folders: below its one top folder when the
  // zip holds nothing else (a folder zipped whole, as the page's unpack makes it). A Failure
  // when the zip's records cannot be read.
  Status add_zip(std::vector<std::uint8_t> zip);

  Result<std::vector<Entry>> entries(std::span<const std::string> parts) override;
  Result<std::vector<std::uint8_t>> file_bytes(std::span<const std::string> parts) override;
  std::string top() const override { return top_; }
  std::string inside(std::string_view folder, std::string_view name) const override {
    return files_.inside(folder, name);
  }

 private:
  struct Unread {
    std::string path;
    Fault fault = Fault::kUnreadable;
    std::string message;
  };
  FolderInMemory files_;
  std::vector<Unread> unread_;
  std::string top_;
};

// The page's clock as the browser gives it, YYYY-MM-DDTHH:MM; none for anything else.
std::optional<FileDate> clock_date(const std::string& text);
