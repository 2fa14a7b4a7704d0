// pack: a new image made from a folder, as unpack wrote it or as put stores host files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/folder_source.h"
#include "commands/report.h"
#include "image/image_forms.h"

// Makes the image file named `image` (in the form its name says) from the folder: first the
// files manifest.json names, in its order and with every byte it keeps, then every other
// regular file, in name order, as put stores it (CODE at 32768), each noted; into the
// directories the manifest makes, the files of their folders, in the same way. Anything else
// in the folder is left out, noted, but a link, which is refused, as is any refusal of the
// manifest, a name or the room: then no image is made. The folder's files are read one at a
// time, each let go of once stored.
Report command_pack(FolderSource& folder, std::string_view image, std::vector<std::uint8_t>& file);
// The same in the form given, whatever the name says (the plain order of a hard disk's record).
Report command_pack(FolderSource& folder, std::string_view image, const ImageForm& form,
                    std::vector<std::uint8_t>& file);
