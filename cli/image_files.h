// Opening images: the host file an image is read from, read by range for image/, and reading,
// locking, changing and writing the images of the one-shot commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "host/image_lock.h"
#include "host/result.h"
#include "image/disk_image.h"
#include "image/form_bytes.h"
#include "image/image_forms.h"

// An image as a command line names it: a host file, and the zip member it is when the
// argument is ARCHIVE:MEMBER, as ls heads a zip's images (bad.zip:b.dsk). A path that exists
// as given is always the file itself; otherwise the archive is the shortest part before a
// colon that exists, never a drive letter alone (C:\ or C:/).
struct ImageArgument {
  std::string file;
  std::optional<std::string> member;
};
ImageArgument image_argument(const std::string& argument);

// The layout --form asks every image of the command to be read in, over what each file's
// name implies (ImageReader::ask_layout); none for the names'.
using ReadLayout = std::optional<ImageLayout>;

// How a command line names the image member at `place` of a zip whose image members are
// `members` (ImageReader::members): by its name as listings show it where that reaches it, or
// as #N, its place counted from 1, where an earlier member has the same name (a name reaches
// only the first).
std::string member_form(const std::vector<std::string>& members, std::size_t place);

// The place among `members` of the one that `named` names: its name as stored, as listings
// show it, or #N (member_form); none when it names none of them. A name comes before #N, so
// that a member called "#2" is still reached by its name.
std::optional<std::size_t> member_place(const std::vector<std::string>& members,
                                        const std::string& named);

// Opens the image file at path in reader (member as ImageReader::open takes it), in the
// layout asked for: `cannot open: why`, or `not a disk image: not a regular file` for a pipe, a
// folder or a device.
Status open_image_file(ImageReader& reader, const std::string& path,
                       const std::optional<std::string>& member, ReadLayout layout);

// Opens the image a command line names (image_argument): a member is found by member_place,
// and a member of a file that is no zip is refused. A zip of
// several images with none named fails with ImageReason::kSeveralMembers.
Status open_image_argument(ImageReader& reader, const std::string& argument, ReadLayout layout);
// The same with the path as given opened already (HostFileReader::at(argument)), for a batch
// that looked at the file first.
Status open_image_argument(ImageReader& reader, const std::string& argument,
                           Result<std::unique_ptr<HostFileReader>> file, ReadLayout layout);

class Report;

// Opens the image at path in reader: a zip must hold exactly one image; a zip of several fails
// with ImageReason::kSeveralMembers and words that name them and say how to name one.
Status open_one_image(const std::string& path, ImageReader& reader, ReadLayout layout);

// What a command takes an image for: a disk of these systems, refused when it is of another
// kind (fs/disk_kind.h), or any disk, for a command that works on its form alone (convert).
enum class ImageKind { kOfTheseSystems, kAny };

// Reads the image at path for a command: the whole image, in any form (image/image_forms.h),
// with BDOS directories recognised; a zip must hold exactly one image, and of a hard-disk image
// one record is named (PATH:N or PATH:NAME, cli/hard_disk_files.h). Warnings about the file
// (the order its content suggests) are noted in `notes`. The reader keeps the opened file, so
// that the image can be written back in its form (reader.encode) or its form reported.
Result<DiskImage> read_image(const std::string& path, ReadLayout layout, ImageReader& reader,
                             Report& notes, ImageKind kind = ImageKind::kOfTheseSystems);
Result<DiskImage> read_image(const std::string& path, ReadLayout layout, Report& notes);

// Takes the lock of the image file at path (a host file, never ARCHIVE:MEMBER)
// (host/image_lock.h) into lock: a failure when the image cannot be opened or locked. Then
// removes the temporary files that interrupted changes of the image left beside it, saying how
// many in `notes`.
Status take_image_lock(const std::string& path, ImageLock& lock, Report& notes);

// A change of the image at path (ARCHIVE:MEMBER too): the image locked (host/image_lock.h; of
// ARCHIVE:MEMBER, the archive), read, changed in memory by change() and, when its report keeps
// its changes and it has marked the image unsaved, written back through the safe replace (a
// temporary file beside it, synced, renamed over it), then the lock let go. The report is the
// change's, with what went wrong on the way: on any failure the image on disk is unchanged.
// The text the change shows comes after every notice, once the image is in place. A record of
// a hard-disk image (PATH:N) is changed in place instead (change_record).
Report change_image(const std::string& path, ReadLayout layout,
                    const std::function<Report(DiskImage&)>& change);

// Writes a new image file (its bytes made already) through the safe replace: a failure says why.
Status write_new_image_file(const std::string& path, std::span<const std::uint8_t> file);

// The text of the zip at path with several image members, naming them, for a command that
// takes one: and how to name one.
std::string several_members_text(const std::string& path,
                                 const std::vector<std::string>& members);
