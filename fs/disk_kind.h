// Whether an image holds this file system at all, judged before its directory is read: a disk
// of another kind is said to be one, in one line, rather than listed as an empty disk or
// checked into a flood of findings.
#pragma once

#include "host/result.h"
#include "image/disk_image.h"
#include "image/image_forms.h"

// Why the bytes are not a disk of these systems, as the reason of the failure.
enum class DiskKindFault {
  kTracksOfAnotherShape = 1,  // no track of the file holds the ten 512-byte sectors numbered 1 to 10
  kNoFileOfTheirs,            // the directory holds entries, and none is a file of these systems
};

// A failure, `not a SAMDOS or MasterDos disk: why`, when the image read from a file of `form`
// (none: a form that says nothing of its tracks) is a disk of another kind:
// - its form lists each track's sectors (EDSK, DSK) and not one track holds the ten 512-byte
//   sectors numbered 1 to 10, as a disk of 9 sectors a track has none; a copy-protected disk
//   of this kind has a few odd tracks among whole ones;
// - its directory, as the listing reads it (up to the end mark), has entries in use and none
//   of them, nor of the erased ones, could be a file of these systems: of a type they define,
//   or of a third system's type and starting on a data sector (an erased entry: starting on
//   one). E5 bytes all over, as other systems format a directory, or another system's boot
//   sector, hold none.
// An empty directory is no evidence either way: a new disk has one. Only the directory's tracks
// are looked at, so the judgement is the same on a listing's partial read as on a whole one.
Status judge_disk_kind(const DiskImage& disk, const ImageForm* form);
