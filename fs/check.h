// The consistency check of a disk's file system: what is wrong, as findings, never printed.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fs/directory.h"
#include "fs/disk_walk.h"
#include "fs/file_info.h"
#include "fs/names.h"

// error: data is lost or will be; warning: inconsistent, but every file still reads whole;
// note: unusual but valid.
enum class Severity { kError, kWarning, kNote };

const char* severity_name(Severity severity);

// A message in parts: text, and the names of other files, which the front end shows escaped.
using MessagePart = std::variant<std::string, DosName>;
using Message = std::vector<MessagePart>;

struct Finding {
  Severity severity = Severity::kError;
  std::string code;                // stable, for scripts: "chain_loop", "cross_linked" and so on
  std::optional<int> index;        // the file's slot index; none for the disk as a whole
  std::optional<int> slot;         // the same slot counted as the listing counts it
  std::optional<DosName> name;     // the file's name
  std::optional<int> other_index;  // the other file of a cross-link
  Message message;
};

// Everything wrong with the image, disk-wide findings first, then each file's in directory
// order, then the cross-links. Bounded on any image.
std::vector<Finding> check_image(const DiskImage& disk);

// Whether the findings hold an error or a warning.
bool has_problems(const std::vector<Finding>& findings);

// "track T sector S"
std::string sector_text(TrackNumber track, SectorNumber sector);
