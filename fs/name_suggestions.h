// The names a disk has that are closest to one a user typed and no file has, for a "did you
// mean": typed without a name's inner spaces or dots, in another case, or a letter off.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "fs/file_info.h"
#include "image/disk_image.h"

// What to look among for similar names.
enum class SuggestAmong { kFiles, kErasedFiles, kDirectories };

// The files (in use, erased, or the in-use directories) whose path (DIR/NAME, as a NAME
// argument takes it) is the typed one once a to z are folded and spaces and dots left out of
// both, or that a typed pattern with wildcards matches so; failing those, for a name typed
// without a directory, the files of that name, so folded, in any directory; and failing
// those, for a name without wildcards, those in the directory typed whose name so folded is
// fewest edits from it (a byte left out, added or changed, or two side by side swapped): one
// edit for a name of 5 to 7 bytes, two for a longer one, none for a shorter. At most `most`, in
// directory order.
std::vector<FileInfo> similar_files(const DiskImage& disk, std::string_view typed,
                                    SuggestAmong among, std::size_t most = 3);

// A path or name with a to z folded and spaces and dots left out: how it is compared above.
std::string loose_name(std::string_view name);
