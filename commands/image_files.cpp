// Opening images from host files, and reading, locking, changing and writing them for the
// one-shot commands.
#include "commands/image_files.h"

#include <algorithm>
#include <string_view>

#include "commands/host_io.h"
#include "commands/name_text.h"
#include "commands/output.h"

namespace {

// The host's failure in the words a command prints: what could not be done, then why, with the
// system's error kept. The host's reason is left behind: ImageReader's reasons are its own.
Failure worded(std::string_view what, Failure failure) {
  // The reason is set to 0 because open_image_argument and open_one_image later ask the failure
  // for an ImageReason; a HostReason left in it could be taken for one of those.
  return Failure{std::string(what) + failure.message, 0, failure.system_error};
}

}  // namespace

// The file must have a length, which is dereferenced unchecked. It is read in the initialiser
// list, before the body moves the file away.
HostImageFile::HostImageFile(std::string path, InputFile file)
    : path_(std::move(path)), size_(*file.length) {
  file_.emplace(std::move(file));
}

Result<std::unique_ptr<HostImageFile>> HostImageFile::open(const std::string& path) {
  // The system would take the path only up to a zero byte, and open some other file.
  if (path.find('\0') != std::string::npos)
    return fail("cannot open: a host path has no zero byte");
  Result<InputFile> input = open_regular_file(path);
  // A path that is not a regular file is sorted out first, as it gets a fixed text; other failures
  // keep the system's error through worded.
  if (!input && input.failure().reason_as<HostReason>() == HostReason::kNotRegular)
    return fail("not a disk image: not a regular file");
  if (!input) return worded("cannot open: ", std::move(input).failure());
  return std::unique_ptr<HostImageFile>(new HostImageFile(path, std::move(*input)));
}

Status HostImageFile::read(std::uint64_t offset, std::span<std::uint8_t> into) {
  // An empty file_ means closed. The check turns a read in that state into a failure; reopen fills
  // it again.
  if (!file_) return fail("cannot read: the file is closed");
  if (Status read = read_range(*file_, offset, into); !read)
    return worded("cannot read: ", std::move(read).failure());
  return {};
}

// Opens by the stored path, so it gets whatever file bears that name now, and its size is taken
// afresh. The members change only after the opening has succeeded: a failed reopen leaves the old
// file and size in place.
Status HostImageFile::reopen() {
  Result<InputFile> input = open_regular_file(path_);
  if (!input && input.failure().reason_as<HostReason>() == HostReason::kNotRegular)
    return fail("not a regular file");
  if (!input) return worded("cannot open: ", std::move(input).failure());
  size_ = *input->length;
  file_.reset();
  file_.emplace(std::move(*input));
  return {};
}

namespace {

// One setting for the whole program: open_image_file hands it to each reader it opens, including
// the one used for a first look at a zip. Set it before opening images; without a value the reader
// is asked for nothing.
std::optional<ImageLayout> asked_layout;

// Whether a colon at `at` of the argument follows a drive letter, as in C:\x.dsk.
bool after_drive_letter(const std::string& argument, std::size_t at) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Both the letter and the slash are needed: "C:\x.dsk" has a drive, while "a:b" does not and may
  // name member b of a file called a.
  return at == 1 && letter(argument[0]) && argument.size() > 2 &&
         (argument[2] == '\\' || argument[2] == '/');
}

}  // namespace

void ask_image_layout(std::optional<ImageLayout> layout) { asked_layout = layout; }

std::optional<ImageLayout> asked_image_layout() { return asked_layout; }

// An existing file with the whole name wins, so names containing colons still work. Otherwise the
// first colon with an existing file to its left splits the argument: for "a:b.zip:GAME.DSK", where
// no file "a" exists, the colon after "a" is passed over and the next gives "a:b.zip" and
// "GAME.DSK".
ImageArgument image_argument(const std::string& argument) {
  if (host_path_exists(argument)) return {argument, std::nullopt};
  for (std::size_t colon = argument.find(':'); colon != std::string::npos;
       colon = argument.find(':', colon + 1)) {
    // A split here would leave an empty file name, an empty member or a bare drive letter.
    if (colon == 0 || colon + 1 == argument.size() || after_drive_letter(argument, colon))
      continue;
    std::string archive = argument.substr(0, colon);
    if (host_path_exists(archive)) return {archive, argument.substr(colon + 1)};
  }
  // Nothing matched, so the argument is returned whole and the later failure to open concerns the
  // name as the user typed it.
  return {argument, std::nullopt};
}

Status open_image_file(ImageReader& reader, const std::string& path,
                       const std::optional<std::string>& member) {
  Result<std::unique_ptr<HostImageFile>> file = HostImageFile::open(path);
  if (!file) return std::move(file).failure();
  // Asked before the opening, so that the layout is already known to the reader when it opens the
  // image.
  if (asked_layout) reader.ask_layout(*asked_layout);
  return reader.open(std::move(*file), path, member);
}

Status open_image_argument(ImageReader& reader, const std::string& argument) {
  ImageArgument image = image_argument(argument);
  if (!image.member) return open_image_file(reader, image.file, std::nullopt);
  // The zip's image members, from a first look at it: the member is named as stored or as
  // a listing shows it (a byte outside 32 to 126 as \xHH).
  ImageReader look;
  // The look is made without a member, so a zip with several images is expected to fail with
  // kSeveralMembers. That one failure is let through: the form and the member list are still read
  // from the reader after it.
  Status looked = open_image_file(look, image.file, std::nullopt);
  if (!looked && looked.failure().reason_as<ImageReason>() != ImageReason::kSeveralMembers)
    return looked;
  if (look.form().container != ImageContainer::kZip)
    return fail("not a zip, so there is no member '" + shown_member(*image.member) +
                "' in it");
  const std::vector<std::string>& members = look.members();
  // The stored name is tried before the shown one, so a member whose real name contains the text
  // "\x41" is found ahead of another that is merely shown that way.
  auto named = std::ranges::find(members, *image.member);
  if (named == members.end())
    named = std::ranges::find_if(
        members, [&](const std::string& member) { return shown_member(member) == *image.member; });
  if (named == members.end()) {
    std::string held;
    for (const std::string& member : members) held += (held.empty() ? "" : ", ") + shown_member(member);
    return fail("the zip has no disk image '" + shown_member(*image.member) + "'" +
                (held.empty() ? "" : "; it holds " + held));
  }
  // The second opening gets the member's stored name, even if the user typed the shown one. The
  // name lives in look, which must outlast this call.
  return open_image_file(reader, image.file, *named);
}


// For games.zip with A.DSK and B.DSK the text is "the zip holds 2 disk images (A.DSK, B.DSK); name
// one as PATH:MEMBER, games.zip:A.DSK", the last part ready to be typed.
std::string several_members_text(const std::string& path,
                                 const std::vector<std::string>& members) {
  std::string text = "the zip holds " + std::to_string(members.size()) + " disk images (";
  for (std::size_t i = 0; i < members.size(); ++i)
    text += (i > 0 ? ", " : "") + shown_member(members[i]);
  return text + "); name one as PATH:MEMBER, " + path + ":" +
         (members.empty() ? "" : shown_member(members[0]));
}

bool open_one_image(const std::string& path, ImageReader& reader, std::string& error) {
  Status opened = open_image_argument(reader, path);
  if (opened) return true;
  // The member list is taken from the same reader whose opening has just failed, so callers must
  // not swap in a fresh one.
  error = opened.failure().reason_as<ImageReason>() == ImageReason::kSeveralMembers
              ? several_members_text(path, reader.members())
              : opened.failure().message;
  return false;
}

bool read_image(const std::string& path, ImageReader& reader, DiskImage& disk,
                std::string& error) {
  if (!open_one_image(path, reader, error)) return false;
  // A disk that already has a buffer is read into again; only an empty one is allocated.
  if (!disk.bytes && !allocate_image(disk)) {
    error = "not enough memory for an image";
    return false;
  }
  if (Status read = reader.read_whole(image_bytes(disk)); !read) {
    error = read.failure().message;
    return false;
  }
  // Warnings are reported but do not fail the read, and come only once the whole image is in
  // memory.
  for (const std::string& warning : reader.warnings()) report_error(path, "", "warning: " + warning);
  disk.loaded = true;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  return true;
}

bool read_image(const std::string& path, DiskImage& disk, std::string& error) {
  ImageReader reader;
  return read_image(path, reader, disk, error);
}

bool take_image_lock(const std::string& path, ImageLock& lock) {
  if (Status locked = lock_image_file(path, lock); !locked) {
    const Failure& failure = locked.failure();
    report_error(path, "",
                 (failure.reason_as<HostReason>() == HostReason::kCannotOpen
                      ? "cannot open: "
                      : "cannot lock the image: ") +
                     failure.message);
    return false;
  }
  // Runs only with the lock held, which the call also takes. Removing leftovers earns a note but
  // never makes the command fail.
  if (int removed = remove_stale_temporary_files(path, lock))
    report_error(path, "", stale_temporary_files_note(removed));
  return true;
}

int change_image(const std::string& path, const std::function<int(DiskImage&)>& change) {
  // Held from before the read until the new image is in place, so that a change made by
  // another command at the same time comes wholly before or wholly after this one.
  ImageLock lock;
  // The lock and the replacement concern the host file, so for PATH:MEMBER the zip itself is
  // locked and rewritten. Messages keep the argument as given.
  std::string file_path = image_argument(path).file;
  if (!take_image_lock(file_path, lock)) return kExitFailed;
  DiskImage disk;
  ImageReader reader;
  std::string error;
  if (!read_image(path, reader, disk, error)) {
    report_error(path, "", error);
    return kExitFailed;
  }
  int status = change(disk);
  // The callback must return kExitOk and leave unsaved set for anything to be written. If it fails
  // half-way, its changes exist only in memory and are dropped here.
  if (status != kExitOk || !disk.unsaved) return status;
  // Written back in the form it came in: only its sectors' data is new.
  Result<std::vector<std::uint8_t>> file = reader.encode(image_bytes(disk));
  // Encoding is finished before the host file is touched, so a failure here costs nothing on disk.
  if (!file) {
    report_error(path, "", file.failure().message + "; the image is left as it was");
    return kExitFailed;
  }
  // The new image is a new file under the old name: the image's other names keep the old one.
  if (std::uint64_t links = other_hard_links(file_path))
    report_error(path, "",
                 "warning: the image has " + std::to_string(links) + " other hard link" +
                     (links == 1 ? "" : "s") + ", which keep" + (links == 1 ? "s" : "") +
                     " the old image");
  // The default link policy follows a symbolic link, so an image reached through one is replaced
  // where the link points.
  if (Status written = replace_host_file(file_path, *file); !written) {
    report_error(path, "",
                 "cannot write the image: " + written.failure().message + "; it is left as it was");
    return kExitFailed;
  }
  return kExitOk;
}

int write_new_image(const std::string& path, const DiskImage& disk) {
  return write_new_image(path, disk, form_of_name(path));
}

Result<ImageForm> new_image_form(const std::string& path, const std::string& layout_option) {
  ImageForm form = form_of_name(path);
  if (layout_option.empty()) return form;
  std::optional<ImageLayout> layout = layout_named(layout_option);
  if (!layout)
    return fail("--form '" + layout_option + "': a form is " + layout_names_text());
  // The name that decides the order is the one the image is stored under: the member's name inside
  // a zip, otherwise the last part of the path.
  std::string inner = form.member.value_or(host_base_name(path));
  // Reading back goes by the name, so the option may not contradict it: side-major needs a name
  // ending .img, and plain refuses one. Other layouts pass both tests.
  if (*layout == ImageLayout::kSideMajor && !names_side_major(inner))
    return fail("--form img: the name does not end .img, so the image would read back in the "
                "plain order");
  if (*layout == ImageLayout::kPlain && names_side_major(inner))
    return fail("--form " + layout_option + ": a name ending .img is read side-major");
  form.layout = *layout;
  return form;
}

int write_new_image(const std::string& path, const DiskImage& disk, const ImageForm& form) {
  std::vector<std::uint8_t> file = encode_new_image(image_bytes(disk), form, path);
  // Whatever is at the path is replaced without asking, so a caller that must keep an existing
  // file has to check first.
  if (Status written = replace_host_file(path, file); !written) {
    report_error(path, "", "cannot write the image: " + written.failure().message);
    return kExitFailed;
  }
  return kExitOk;
}

bool read_command_image(const std::string& path, DiskImage& disk) {
  std::string error;
  if (read_image(path, disk, error)) return true;
  report_error(path, "", error);
  return false;
}
