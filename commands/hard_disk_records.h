// The records of a hard-disk image as the commands change them: what a record may be given
// (a disk with the BDOS signature; a record holding files only when forced), the cores of
// format, name and clear, and a new image of a given size. Everything over a FileReader the
// front end opened and in memory: the writes come back as ranges for the front end to put in
// place through its journal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/report.h"
#include "image/disk_image.h"
#include "image/hard_disk.h"

// Whether `after` may become the bytes of a record: a disk whose first entry holds the BDOS
// signature, as every formatted record's does (without it the record would read as not
// formatted). The failure is worded as a command reports it after the record.
Status record_write_allowed(std::span<const std::uint8_t, kImageSize> after);

// Whether a record whose disk is `current` (read whole, or none when it is not formatted) may
// be replaced whole: not when it holds files, unless `force`. `force_word` is the front end's
// name for forcing it (-f), `done` what forcing does ("formats it all the same").
Status record_replace_allowed(const DiskImage* current, bool force, std::string_view force_word,
                              std::string_view done);

// How many files the disk of a formatted record holds, as ls counts them.
int record_files(const DiskImage& disk);

// What the front end calls each value, for the messages about it.
struct RecordFieldNames {
  std::string force = "-f", label = "--label", name = "NAME", size = "--size", form = "--form";
};

// format: the record made an empty BDOS disk, every byte zero but the signature and the label.
struct FormatOptions {
  std::optional<std::string> label;  // as typed; none for no label
  bool force = false;
  RecordFieldNames called;
};
// The record's writes: only the sectors that differ from what it holds. `current` is the
// record's disk read whole, or none when it is not formatted (its bytes are still `before`).
// Refused (kFailed) for a record holding files without force; a usage error for a label that
// cannot be stored.
Report command_format(std::span<const std::uint8_t, kImageSize> before, const DiskImage* current,
                      const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                      const FormatOptions& options, std::vector<ByteChange>& writes);

// name: the record's name in the list set, or cleared with an empty name.
Report command_name(const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                    std::string_view name, std::vector<ByteChange>& writes);

// clear: the record made unformatted (every byte zero) and unnamed. Record 1 is refused while
// the image is known by its signature: without it the image is no longer one of records.
struct ClearOptions {
  bool force = false;
  RecordFieldNames called;
};
Report command_clear(std::span<const std::uint8_t, kImageSize> before, const DiskImage* current,
                     const HardDiskLayout& layout, std::uint32_t record, std::string_view shown,
                     const ClearOptions& options, std::vector<ByteChange>& writes);

// new --size: a new hard-disk image of a given size, every record formatted.
struct NewHardDiskWords {
  std::string size;  // as typed: bytes, or with K, M, G or T after (powers of 1024)
  std::string form;  // hdf (1.1), hdf10 (1.0) or raw; empty for the name's (.hdf an HDF)
  bool swapped = false;
  RecordFieldNames called;
};
// The image the words ask for, named `path`; a failure, worded as a usage error, for a size
// that is not one or holds no record, or a form that is not one of these.
Result<NewHardDiskOptions> new_hard_disk_request(const std::string& path,
                                                 const NewHardDiskWords& words);
// The size as typed, in bytes: digits, then K, M, G or T (any case, KiB and the like too) or
// nothing; none for any other text or one past 2^64.
std::optional<std::uint64_t> parse_size(std::string_view text);
