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

// What a finding is about, for the callers that act on it (repair leaves a cross-linked file
// alone) and, by the name finding_code_name gives it, for scripts.
enum class FindingCode {
  // The disk as a whole.
  kDirectoryTooLong,
  kFreeSpaceDiffers,
  kOddTrack,  // a track of the image's form that this file system cannot hold
  // A sector of a track form's file (HFE, Teledisk, ImageDisk) as it was read.
  kTrackMissing,
  kSectorMissing,
  kSectorNoData,
  kSectorCrcError,
  kSectorDeleted,
  // A file's entry among the others.
  kAfterEndMark,
  kDuplicateName,
  // A file's chain, map, sector count and header.
  kFirstSectorInvalid,
  kLinkInvalid,
  kChainLoop,
  kChainInDirectory,
  kChainShort,
  kChainNotEnded,
  kChainLong,
  kMapMissing,
  kMapExtra,
  kSectorCountDiffers,
  kHeaderDiffers,
  kCompressedDamaged,  // a compressed save whose stored bytes do not decode to its length
  kCrossLinked,
  // The tree of subdirectories.
  kDirectoryNumberInvalid,
  kDirectoryNumberTwice,
  kDirectoryMissing,
  kDirectoryLoop,
  kDirectoryClaimsSectors,
};
inline constexpr int kFindingCodes = static_cast<int>(FindingCode::kDirectoryClaimsSectors) + 1;

// The stable name of a code, as check --json gives it: "chain_loop", "cross_linked" and so on.
const char* finding_code_name(FindingCode code);

struct Finding {
  Severity severity = Severity::kError;
  FindingCode code = FindingCode::kChainShort;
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
