// ls and info of a whole hard-disk image: its records, each with the list's name, whether it
// is formatted, its own label, its files and free space, and the drive as a whole. Read through
// the FileReader a front end opened, a record at a time, and shown as it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/report.h"
#include "image/hard_disk.h"

// The drive's form as text: "HDF 1.1", "HDF 1.0" or "raw", with ", byte-swapped" after.
std::string hard_disk_form_text(const HardDiskLayout& layout);

// The text of a whole hard-disk image named where one image is needed: what it is and how to
// name one of its records.
std::string name_a_record_text(std::string_view path, const HardDiskLayout& layout);

// ls of a whole hard-disk image: a line saying what it is, a row for each record (number,
// name, formatted, label, files, free) and a line of counts; with json, a JSON line for each
// record instead ({"image", "record", "name", "formatted", "label", "sectors", "system",
// "files", "free_slots", "free_sectors", "free_kib"}). Each record's directory is read in
// turn into one image block and each piece given to `show` as soon as it is made, so memory
// stays the same whatever the count. A record that cannot be read is an error in its place.
Outcome command_ls_hard_disk(std::shared_ptr<FileReader> drive, const HardDiskLayout& layout,
                             std::string_view path, bool json,
                             const std::function<void(const Report&)>& show);

// info of a whole hard-disk image: its form, byte order, geometry, the sectors its records are
// sized by, its list, its records (how many, the last one's sectors, how many are formatted and
// named); as text or one JSON line.
Report command_info_hard_disk(FileReader& drive, const HardDiskLayout& layout,
                              std::string_view path, bool json);
