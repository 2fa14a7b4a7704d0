// Opening images from host files, and reading, locking, changing and writing them for the
// one-shot commands.
#include "commands/shared_words.h"
#include "cli/image_files.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "cli/hard_disk_files.h"
#include "cli/host_io.h"
#include "commands/name_text.h"
#include "cli/output.h"
#include "commands/report.h"
#include "fs/disk_kind.h"

namespace {

// Whether a colon at `at` of the argument follows a drive letter, as in C:\x.dsk.
bool after_drive_letter(const std::string& argument, std::size_t at) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  return at == 1 && letter(argument[0]) && argument.size() > 2 &&
         (argument[2] == '\\' || argument[2] == '/');
}

}  // namespace

ImageArgument image_argument(const std::string& argument) {
  if (host_path_exists(argument)) return {argument, std::nullopt};
  for (std::size_t colon = argument.find(':'); colon != std::string::npos;
       colon = argument.find(':', colon + 1)) {
    if (colon == 0 || colon + 1 == argument.size() || after_drive_letter(argument, colon))
      continue;
    std::string archive = argument.substr(0, colon);
    if (host_path_exists(archive)) return {archive, argument.substr(colon + 1)};
  }
  return {argument, std::nullopt};
}

namespace {

Status open_opened_file(ImageReader& reader, const std::string& path,
                        Result<std::unique_ptr<HostFileReader>> file,
                        const std::optional<std::string>& member, ReadLayout layout) {
  if (!file && file.failure().reason_as<HostReason>() == HostReason::kNotRegular)
    return fail("not a disk image: not a regular file");
  if (!file) return fail(file.failure().message);
  if (layout) reader.ask_layout(*layout);
  return reader.open(std::move(*file), path, member);
}

}  // namespace

Status open_image_file(ImageReader& reader, const std::string& path,
                       const std::optional<std::string>& member, ReadLayout layout) {
  return open_opened_file(reader, path, HostFileReader::at(path), member, layout);
}

std::string member_form(const std::vector<std::string>& members, std::size_t place) {
  std::string shown = shown_member(members[place]);
  if (member_place(members, shown) == place) return shown;
  return "#" + std::to_string(place + 1);
}

std::optional<std::size_t> member_place(const std::vector<std::string>& members,
                                        const std::string& named) {
  auto named_at = std::ranges::find(members, named);
  if (named_at == members.end())
    named_at = std::ranges::find_if(
        members, [&](const std::string& member) { return shown_member(member) == named; });
  if (named_at != members.end()) return static_cast<std::size_t>(named_at - members.begin());
  std::size_t place = 0;
  if (!named.starts_with('#')) return std::nullopt;
  auto [stop, fault] = std::from_chars(named.data() + 1, named.data() + named.size(), place);
  if (fault != std::errc() || stop != named.data() + named.size() || place < 1 ||
      place > members.size())
    return std::nullopt;
  return place - 1;
}

Status open_image_argument(ImageReader& reader, const std::string& argument, ReadLayout layout) {
  return open_image_argument(reader, argument, HostFileReader::at(argument), layout);
}

Status open_image_argument(ImageReader& reader, const std::string& argument,
                           Result<std::unique_ptr<HostFileReader>> file, ReadLayout layout) {
  // The path as given is opened first, and only one that cannot be is looked at again as
  // ARCHIVE:MEMBER: an image of a batch costs its open and nothing before it.
  if (file || host_path_exists(argument))
    return open_opened_file(reader, argument, std::move(file), std::nullopt, layout);
  ImageArgument image = image_argument(argument);
  if (!image.member)
    return open_opened_file(reader, argument, std::move(file), std::nullopt, layout);
  // The zip's image members, from a first look at it: the member is named as stored, as a
  // listing shows it (a byte outside 32 to 126 as \xHH) or by its place.
  ImageReader look;
  Status looked = open_image_file(look, image.file, std::nullopt, layout);
  if (!looked && looked.failure().reason_as<ImageReason>() != ImageReason::kSeveralMembers)
    return looked;
  if (look.form().container != ImageContainer::kZip)
    return fail("not a zip, so there is no member '" + shown_member(*image.member) +
                "' in it");
  const std::vector<std::string>& members = look.members();
  std::optional<std::size_t> place = member_place(members, *image.member);
  if (!place) {
    std::string held;
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::string form = member_form(members, i);
      held += (held.empty() ? "" : ", ") + shown_member(members[i]) +
              (form.starts_with('#') ? " (" + form + ")" : "");
    }
    return fail("the zip has no disk image '" + shown_member(*image.member) + "'" +
                (held.empty() ? "" : "; it holds " + held));
  }
  reader.ask_member_place(*place);
  return open_image_file(reader, image.file, members[*place], layout);
}


std::string several_members_text(const std::string& path,
                                 const std::vector<std::string>& members) {
  std::string text = "the zip holds " + std::to_string(members.size()) + " disk images (";
  bool repeated = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    text += (i > 0 ? ", " : "") + shown_member(members[i]);
    repeated = repeated || member_form(members, i).starts_with('#');
  }
  if (repeated)
    return text + "); some share a name, so name one by its place as PATH:#N, from " + path +
           ":#1 to " + path + ":#" + std::to_string(members.size());
  return text + "); name one as PATH:MEMBER, " + path + ":" +
         (members.empty() ? "" : shown_member(members[0]));
}

Status open_one_image(const std::string& path, ImageReader& reader, ReadLayout layout) {
  Status opened = open_image_argument(reader, path, layout);
  if (opened || opened.failure().reason_as<ImageReason>() != ImageReason::kSeveralMembers)
    return opened;
  return fail(ImageReason::kSeveralMembers, several_members_text(path, reader.members()));
}

Result<DiskImage> read_image(const std::string& path, ReadLayout layout, ImageReader& reader,
                             Report& notes, ImageKind kind) {
  std::optional<HardDiskArgument> hard_disk = hard_disk_argument(path);
  Status opened = hard_disk ? open_record_argument(reader, *hard_disk, layout, notes)
                            : open_one_image(path, reader, layout);
  if (!opened) return std::move(opened).failure();
  DiskImage disk;
  if (!allocate_image(disk)) return fail(no_memory_for_image_text());
  if (Status read = reader.read_whole(image_bytes(disk)); !read) return std::move(read).failure();
  if (kind == ImageKind::kOfTheseSystems)
    if (Status judged = judge_disk_kind(disk, &reader.form()); !judged)
      return std::move(judged).failure();
  for (const std::string& warning : reader.warnings()) notes.note(path, "", "warning: " + warning);
  disk.loaded = true;
  disk.unsaved = false;
  disk.recognise_bdos = true;
  return disk;
}

Result<DiskImage> read_image(const std::string& path, ReadLayout layout, Report& notes) {
  ImageReader reader;
  return read_image(path, layout, reader, notes);
}

Status take_image_lock(const std::string& path, ImageLock& lock, Report& notes) {
  if (Status locked = lock_image_file(path, lock); !locked) {
    const Failure& failure = locked.failure();
    return fail((failure.reason_as<HostReason>() == HostReason::kCannotOpen
                     ? "cannot open: "
                     : "cannot lock the image: ") +
                failure.message);
  }
  if (int removed = remove_stale_temporary_files(path, lock))
    notes.note(path, "", stale_temporary_files_note(removed));
  return {};
}

Report change_image(const std::string& path, ReadLayout layout,
                    const std::function<Report(DiskImage&)>& change) {
  Report report;
  ImageArgument argument = image_argument(path);
  std::string file_path = argument.file;
  // A record of a hard-disk image is changed in place, under the lock its image holds for the
  // run: taken already when the run has read one of its records.
  if (held_by_run(file_path))
    return change_record({file_path, argument.member}, path, layout, change, std::move(report));
  // Held from before the read until the new image is in place, so that a change made by
  // another command at the same time comes wholly before or wholly after this one.
  ImageLock lock;
  if (Status locked = take_image_lock(file_path, lock, report); !locked) {
    report.error(file_path, "", locked.failure().message);
    return report;
  }
  // What the file is, asked once it is locked: a change of a hard disk's record keeps the lock
  // for the run.
  if (lock.held() && is_hard_disk_file(file_path))
    return change_record({file_path, argument.member}, path, layout, change, std::move(lock),
                         std::move(report));
  ImageReader reader;
  Result<DiskImage> disk = read_image(path, layout, reader, report);
  if (!disk) {
    report.error(path, "", disk.failure().message);
    return report;
  }
  Report changed = change(*disk);
  // What the change shows is shown once it is in place; its notices as they came.
  std::string text = changed.take_printed();
  bool kept = changed.changes_kept();
  report.absorb(std::move(changed));
  if (!kept || !disk->unsaved) {
    if (kept) report.print(text);
    return report;
  }
  // Written back in the form it came in: only its sectors' data is new.
  Result<std::vector<std::uint8_t>> file = reader.encode(image_bytes(*disk));
  if (!file) {
    report.error(path, "", left_as_it_was_text(file.failure().message));
    return report;
  }
  // The new image is a new file under the old name: the image's other names keep the old one.
  if (std::uint64_t links = other_hard_links(file_path))
    report.note(path, "",
                "warning: the image has " + std::to_string(links) + " other hard link" +
                    (links == 1 ? "" : "s") + ", which keep" + (links == 1 ? "s" : "") +
                    " the old image");
  if (Status written = replace_host_file(file_path, *file); !written) {
    report.error(path, "",
                 "cannot write the image: " + written.failure().message + "; it is left as it was");
    return report;
  }
  report.print(text);
  return report;
}

Status write_new_image_file(const std::string& path, std::span<const std::uint8_t> file) {
  if (Status written = replace_host_file(path, file); !written)
    return fail("cannot write the image: " + written.failure().message);
  return {};
}
