// put: files stored in an image in memory, by default as the menu's S stores them (CODE at
// 32768, no execute address), all of them or none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "fs/basic_file.h"
#include "fs/entry_fields.h"
#include "fs/file_changes.h"
#include "fs/names.h"
#include "image/disk_image.h"

// What the front end calls each value, for the messages about it: the shell's options unless
// the front end names them otherwise.
struct PutFieldNames {
  std::string as = "--as", basic = "--basic", autorun = "--autorun", type = "--type",
              mode = "--mode", load = "--load", exec = "--exec", date = "--date", dir = "--dir";
  // How a file whose own name is too long can be named instead.
  std::string rename = "name it with FILE=NAME or --as NAME";
  // How a protected file is let be replaced.
  std::string unprotect = "attr --unprotected";
};

// One file to store: the host path it comes from ("-": standard input), which names it when no
// name is given (its last part, with the escapes get writes read back), and the name typed for
// it, as a NAME argument (\xHH escapes), if any.
struct PutSource {
  std::string path;
  std::optional<std::string> name;
};

struct PutOptions {
  std::vector<PutSource> files;
  std::optional<std::string> as;  // the name for the one file, DIR/NAME to give its directory
  bool basic = false;             // the files are BASIC programs' text listings
  std::optional<std::string> autorun, type, mode, load, exec, date, dir;  // as typed
  bool replace = false;
  std::optional<FileDate> now;  // the front end's clock, for a date of "now"
  PutFieldNames called;
};

// A file to store, its name checked.
struct PutFile {
  std::string path;
  DosName name;
};

struct PutRequest {
  std::vector<PutFile> files;
  StoreOptions store;                 // the type, addresses, date and replacing (not basic)
  bool basic = false;
  std::optional<std::uint16_t> autorun;
  std::string directory;              // the directory's path; empty for the top level
  std::string unprotect;              // PutFieldNames::unprotect, for a protected file's refusal
};

// The request the options make: every value checked, with the words users see. A failure,
// worded as a usage error, names every fault, one a line.
Result<PutRequest> put_request(const PutOptions& options);

// Stores the files, data[i] the bytes of request.files[i], or why the front end could not read
// them (named in its place, as `IMAGE: PATH: why`): each is tried, so that every one that
// cannot be stored is named, and the report keeps the changes only when all are stored.
Report command_put(DiskImage& disk, std::string_view image, const PutRequest& request,
           std::span<const Result<std::vector<std::uint8_t>>> data);

// The bytes of request.files[i], or why the front end could not read them: asked once for each
// file, in order, as its turn comes, and let go once it is stored.
using PutFileData = std::function<Result<std::vector<std::uint8_t>>(std::size_t)>;

// The same, each file's bytes had from `data` in its turn, so that no more than one is held at
// a time beyond what the front end keeps.
Report command_put(DiskImage& disk, std::string_view image, const PutRequest& request,
                   const PutFileData& data);
