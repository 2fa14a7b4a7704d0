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

// An image file on the host, read by range: the bytes ImageReader reads of it. Its failures
// are worded as the commands print them after the image's path.
class HostImageFile : public FileReader {
 public:
  // Opens the regular file at path: `cannot open: ...`, or `not a disk image: not a regular
  // file` for a pipe, a folder or a device.
  static Result<std::unique_ptr<HostImageFile>> open(const std::string& path);
  std::uint64_t size() const override { return size_; }
  Status read(std::uint64_t offset, std::span<std::uint8_t> into) override;
  void close() override { file_.reset(); }
  Status reopen() override;

 private:
  HostImageFile(std::string path, InputFile file);
  std::string path_;
  std::optional<InputFile> file_;
  std::uint64_t size_ = 0;
};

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
// name implies (ImageReader::ask_layout); none for the names'. parse_options sets it.
void ask_image_layout(std::optional<ImageLayout> layout);
std::optional<ImageLayout> asked_image_layout();

// Opens the image file at path in reader (member as ImageReader::open takes it), in the
// layout asked for.
Status open_image_file(ImageReader& reader, const std::string& path,
                       const std::optional<std::string>& member);

// Opens the image a command line names (image_argument): a member is found by its name as
// stored or as listings show it, and a member of a file that is no zip is refused. A zip of
// several images with none named fails with ImageReason::kSeveralMembers.
Status open_image_argument(ImageReader& reader, const std::string& argument);

// Reads the image at path for a command: the whole image, in any form (image/image_forms.h),
// with BDOS directories recognised; a zip must hold exactly one image. A warning about the
// file (the order its content suggests) is reported on standard error. On failure, error says
// why and the result is false.
bool read_image(const std::string& path, DiskImage& disk, std::string& error);

// The same, keeping the opened file in reader, so that the image can be written back in its
// form (reader.encode) or its form reported.
bool read_image(const std::string& path, ImageReader& reader, DiskImage& disk, std::string& error);

// Takes the lock of the image file at path (a host file, never ARCHIVE:MEMBER) (host/image_lock.h) into lock; false, reported, when the
// image cannot be opened or locked. Then removes the temporary files that interrupted changes
// of the image left beside it, saying how many on standard error.
bool take_image_lock(const std::string& path, ImageLock& lock);

// Locks the image (host/image_lock.h; of ARCHIVE:MEMBER, the archive), reads it, lets change() alter it in memory and, when
// change returns 0 and has marked the image unsaved, writes it back through the safe replace
// (a temporary file beside it, synced, renamed over it), then lets the lock go. change reports
// its own failures; failing to read or write is reported here. Returns the exit status: on any
// failure the image on disk is unchanged.
int change_image(const std::string& path, const std::function<int(DiskImage&)>& change);

class Report;
// change_image for a command of the commands' library: change() makes its report over the image
// in memory; its notices are shown as they come, and its text once the image is written back
// (or at once when nothing was changed). The image is written back when the report keeps its
// changes and it has marked the image unsaved. Returns the exit status.
int change_image_reported(const std::string& path, std::string_view command,
                          const std::function<Report(DiskImage&)>& change);

// Writes the bytes of a new image file (as the commands' library makes them) to path through
// the safe replace, reporting `cannot write the image` on failure; the exit status.
int write_new_image_file(const std::string& path, std::span<const std::uint8_t> file);

// Reads the whole image at path for a command on one image, as read_image does; false, with the
// reason reported, when it cannot be read.
bool read_command_image(const std::string& path, DiskImage& disk);


// Opens the image at path in reader: a zip must hold exactly one image. On failure, error says
// why (naming the members of a zip of several) and the result is false.
bool open_one_image(const std::string& path, ImageReader& reader, std::string& error);

// The text of the zip at path with several image members, naming them, for a command that
// takes one: and how to name one.
std::string several_members_text(const std::string& path,
                                 const std::vector<std::string>& members);
