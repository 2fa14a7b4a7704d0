// unpack: a disk's files and manifest written to a sink.
#include "commands/unpack.h"

#include <string>
#include <vector>

#include "commands/finding_text.h"
#include "commands/name_text.h"
#include "fs/file_info.h"

namespace {

// Names each damaged file: what salvage keeps of it, or with no salvage only its fault.
void report_damaged(std::string_view image, const Archive& archive, bool salvage, Report& report) {
  // The order of the tests matters: without salvage only the fault is told, and a file left out
  // altogether is told as such before the kept bytes are considered, as none of it was written.
  for (const DamagedFile& file : archive.damaged) {
    std::string name = shown_name(file.name);
    if (!salvage)
      report.error(image, name, chain_fault_text(file.fault));
    else if (!file.left_out.empty())
      report.error(image, name, damaged_file_text(file.fault, "it is left out: " + file.left_out));
    else if (file.stored)
      report.error(image, name, salvaged_stored_text(chain_fault_text(file.fault), file.kept, true));
    else
      report.error(image, name, salvaged_file_text(file.fault, file.kept, file.length));
  }
}

// The levels of a file's place in the folder ("games/v1": "games", "v1").
std::vector<std::string> folder_parts(const std::string& host_name) {
  // For "games/v1" the slash is found at 5, giving "games"; the search resumes at 6, finds no
  // other slash, and the rest, "v1", becomes the last part. A name without a slash gives one part,
  // so the result is never empty.
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  for (std::string::size_type slash; (slash = host_name.find('/', from)) != std::string::npos;
       from = slash + 1)
    parts.push_back(host_name.substr(from, slash - from));
  parts.push_back(host_name.substr(from));
  return parts;
}

}  // namespace

std::optional<Archive> unpack_archive(DiskImage& disk, std::string_view image,
                                      const UnpackOptions& options, Report& report) {
  // The host names are made distinct at this stage, so command_unpack can use each one as its path
  // without checking for clashes.
  Result<Archive> archive = archive_of_image(disk, distinct_host_names);
  if (!archive) {
    report.error(image, "", archive.failure().message);
    return std::nullopt;
  }
  // Damage stops the run here, before command_unpack has written anything. With salvage nothing is
  // reported yet; command_unpack does that once the files are out.
  if (!archive->damaged.empty() && !options.salvage) {
    report_damaged(image, *archive, false, report);
    std::size_t count = archive->damaged.size();
    report.error(image, "",
                 (count == 1 ? std::string("a file's sector chain is damaged")
                             : std::to_string(count) + " files' sector chains are damaged") +
                     "; nothing is unpacked (--salvage writes every file, and of a damaged one "
                     "the bytes before the break)");
    return std::nullopt;
  }
  return std::move(*archive);
}

Report command_unpack(DiskImage& disk, std::string_view image, const Archive& archive, FileSink& sink) {
  Report report;
  for (const ArchivedFile& file : archive.files) {
    // The path comes from the archive's host name, while the messages below use the name in the
    // disk's directory.
    std::vector<std::string> parts = folder_parts(file.host_name);
    // A directory is a folder of its name; the files it holds are written into it.
    if (entry_type(file.file.entry) == kTypeDirectory) {
      // A failed folder ends the run like a failed file. What the sink already holds stays there,
      // and the damaged files are not reported.
      if (Status made = sink.folder(parts); !made) {
        report.error(image, "", made.failure().message);
        return report;
      }
      // The directory entry has no data to write as a file, so the step below is skipped.
      continue;
    }
    // The data is read from the disk only now and released after the write, so one file's bytes
    // are held at a time. The disk must therefore still be the one the archive was made from.
    if (Status written = sink.file(parts, archived_data(disk, file)); !written) {
      report.error(image, shown_name(file_info(disk, file.slot, 0).name), written.failure().message);
      return report;
    }
  }
  // The manifest is written after all the files, so a run that ended early leaves none behind.
  std::string text = manifest_text(disk, archive);
  const std::string manifest = kManifestName;
  // A view of the text's own bytes without a copy; text must outlive the write below.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (Status written = sink.file(std::span(&manifest, 1), bytes); !written) {
    report.error(image, "", written.failure().message);
    return report;
  }
  // Reported last because the messages tell what was written. These are errors, so a salvage run
  // ends as failed even though every write succeeded.
  report_damaged(image, archive, true, report);
  return report;
}
