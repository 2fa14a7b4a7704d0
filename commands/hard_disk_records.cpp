// The records of a hard-disk image as the commands change them.
#include "commands/hard_disk_records.h"

#include <algorithm>
#include <charconv>

#include "fs/disk_info.h"

namespace {

// The span has a fixed length and does not check the vector's, so the vector must hold kImageSize
// bytes, and it must outlive the view.
std::span<const std::uint8_t, kImageSize> as_image(const std::vector<std::uint8_t>& bytes) {
  return std::span<const std::uint8_t, kImageSize>(bytes.data(), kImageSize);
}

// The writes that turn `before` into `after`, reported on failure; false when there are none
// to make because they failed.
bool changes_into(const HardDiskLayout& layout, std::uint32_t record,
                  std::span<const std::uint8_t, kImageSize> before,
                  std::span<const std::uint8_t, kImageSize> after, std::string_view shown,
                  Report& report, std::vector<ByteChange>& writes) {
  Result<std::vector<ByteChange>> changes = record_changes(layout, record, before, after);
  if (!changes) {
    report.error(shown, "", changes.failure().message);
    return false;
  }
  // Replaces whatever the caller's vector held, and only once the changes are known to be good.
  writes = std::move(*changes);
  return true;
}

}  // namespace

// Looks at the signature alone; whether the record being replaced holds files is asked separately
// in record_replace_allowed.
Status record_write_allowed(std::span<const std::uint8_t, kImageSize> after) {
  if (record_signed(after)) return {};
  return fail(
      "the disk is not a BDOS disk (its first entry has no BDOS signature), so the record would "
      "read as not formatted; format the record and copy the files into it with cp");
}

// Counted by the same disk_info that ls uses, so a refusal and a listing give the same number.
int record_files(const DiskImage& disk) { return disk_info(disk).files; }

Status record_replace_allowed(const DiskImage* current, bool force, std::string_view force_word,
                              std::string_view done) {
  // A null `current` is a record that is not formatted, so it has no files to protect, and force
  // skips the count altogether.
  if (force || current == nullptr) return {};
  int files = record_files(*current);
  if (files == 0) return {};
  // Reads, for example, "the record holds 1 file; -f formats it all the same".
  return fail("the record holds " + std::to_string(files) + (files == 1 ? " file" : " files") +
              "; " + std::string(force_word) + " " + std::string(done));
}

// Checks the label first, then the files, and only then compares the two images. A label that
// cannot be stored is therefore refused as a usage error even where the record would have been
// refused too.
Report command_format(std::span<const std::uint8_t, kImageSize> before, const DiskImage* current,
                      const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                      const FormatOptions& options, std::vector<ByteChange>& writes) {
  Report report;
  // Emptied before any check, so a refusal never hands back ranges from an earlier call with the
  // same vector.
  writes.clear();
  // A label given but empty differs from no label: the first is refused, the second formats
  // without one.
  if (options.label && options.label->empty()) {
    report.refuse(options.called.label + " needs a label; leave it out for none");
    return report;
  }
  Result<std::vector<std::uint8_t>> formatted = formatted_record(options.label.value_or(""));
  if (!formatted) {
    report.refuse(options.called.label + " '" + options.label.value_or("") +
                  "': " + formatted.failure().message);
    return report;
  }
  if (Status allowed = record_replace_allowed(current, options.force, options.called.force,
                                              "formats it all the same");
      !allowed) {
    report.error(shown, "", allowed.failure().message);
    return report;
  }
  // The result can be ignored because a failure is already in the report, and nothing follows that
  // depends on it.
  changes_into(layout, record, before, as_image(*formatted), shown, report, writes);
  return report;
}

Report command_name(const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                    std::string_view name, std::vector<ByteChange>& writes) {
  Report report;
  writes.clear();
  Result<ByteChange> change = name_change(layout, record, name);
  if (!change) {
    // A name that cannot be stored is the user's mistake in typing and counts as a usage error.
    // Other failures, such as a record number beyond the list, are reported against the record.
    if (change.failure().reason_as<HardDiskReason>() == HardDiskReason::kBadName)
      report.refuse(change.failure().message);
    else
      report.error(shown, "", change.failure().message);
    return report;
  }
  writes.push_back(std::move(*change));
  return report;
}

// Two things are undone: the record's own sectors and its entry in the list. The writes come back
// in that order, the list entry last.
Report command_clear(std::span<const std::uint8_t, kImageSize> before, const DiskImage* current,
                     const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                     const ClearOptions& options, std::vector<ByteChange>& writes) {
  Report report;
  writes.clear();
  // Tested before force is looked at, so forcing does not get past it. An image known by its boot
  // sector does not depend on record 1 and may have it cleared.
  if (record == 1 && !layout.boot_only) {
    report.error(shown, "",
                 "record 1 is how the image is known as one of BDOS records: cleared, the image "
                 "could no longer be read; format it instead");
    return report;
  }
  if (Status allowed = record_replace_allowed(current, options.force, options.called.force,
                                              "clears it all the same");
      !allowed) {
    report.error(shown, "", allowed.failure().message);
    return report;
  }
  std::vector<std::uint8_t> blank(kImageSize, 0);
  if (!changes_into(layout, record, before, as_image(blank), shown, report, writes)) return report;
  // An empty name makes the change that clears the entry; without it the list would go on naming a
  // record that is no longer formatted.
  Result<ByteChange> unnamed = name_change(layout, record, "");
  if (!unnamed) {
    report.error(shown, "", unnamed.failure().message);
    return report;
  }
  writes.push_back(std::move(*unnamed));
  return report;
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::uint64_t number = 0;
  const char* end = text.data() + text.size();
  // For an unsigned number from_chars takes digits only, with no sign or leading blank, and
  // reports a number too big for 64 bits as an error.
  auto [at, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || at == text.data()) return std::nullopt;
  std::string unit(at, end);
  // Raises only the letters a to z, by hand, so the result does not depend on the locale.
  for (char& c : unit) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  int shift = 0;
  if (!unit.empty()) {
    const std::string_view units = "KMGT";
    // The place in the string gives the power of 1024: K is 0 and shifts by 10, M by 20, G by 30,
    // T by 40.
    std::size_t which = units.find(unit[0]);
    if (which == std::string_view::npos) return std::nullopt;
    std::string_view rest = std::string_view(unit).substr(1);
    // After the unit letter only B or IB may follow, so "2MiB" and "3TB" pass while "2MX" does
    // not.
    if (!rest.empty() && rest != "B" && rest != "IB") return std::nullopt;
    shift = 10 * static_cast<int>(which + 1);
  }
  // Checked before shifting, since the shift would silently drop high bits. For G the limit is
  // 17179869183; one more would be exactly 2^64.
  if (shift > 0 && number > (~std::uint64_t{0} >> shift)) return std::nullopt;
  return number << shift;
}

Result<NewHardDiskOptions> new_hard_disk_request(const std::string& path,
                                                 const NewHardDiskWords& words) {
  NewHardDiskOptions options;
  std::optional<std::uint64_t> bytes = parse_size(words.size);
  // Zero is refused along with text that is no size, and so is 513, which is not a whole number of
  // sectors.
  if (!bytes || *bytes == 0 || *bytes % kHardSectorSize != 0)
    return fail(words.called.size + " '" + words.size +
                "': a size is a whole number of 512-byte sectors, in bytes or with K, M, G or T "
                "after it (64M, 2G)");
  options.sectors = *bytes / kHardSectorSize;
  std::string lower;
  // A lowered copy used only to test the ending, so CARD.HDF counts as .hdf.
  for (char c : path) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  // A form that was typed wins over the file's ending. It is compared as typed, in small letters
  // only.
  std::string form = words.form.empty() ? (lower.ends_with(".hdf") ? "hdf" : "raw") : words.form;
  if (form == "hdf") {
    options.container = HardDiskContainer::kHdf;
    options.hdf_revision = kHdfRevision11;
  } else if (form == "hdf10") {
    options.container = HardDiskContainer::kHdf;
    options.hdf_revision = kHdfRevision10;
  } else if (form == "raw") {
    options.container = HardDiskContainer::kRaw;
  } else {
    // Reached only for a typed form: an empty one has already become hdf or raw.
    return fail(words.called.form + " '" + words.form +
                "': a hard-disk image is hdf (HDF 1.1), hdf10 (HDF 1.0) or raw");
  }
  options.swapped = words.swapped;
  options.format = true;
  // What new_hard_disk would refuse, said with the option's name.
  Result<NewHardDisk> made = new_hard_disk(options);
  // The image is made here only to learn whether it can be; the caller gets the options and makes
  // its own. A size like 200T is a whole number of sectors and is stopped only at this point.
  if (!made) return fail(words.called.size + " '" + words.size + "': " + made.failure().message);
  return options;
}
