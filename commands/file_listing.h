// What ls and info show: the directory and the disk as text for people and as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_support.h"
#include "fs/disk_info.h"
#include "fs/file_info.h"

// A host path as text: control bytes (below 32, and 127) written \xHH, everything else kept.
std::string printable_path(std::string_view path);

// A date as ISO 8601 YYYY-MM-DDTHH:MM.
std::string iso_date(const FileDate& date);

// One file of ls as JSON: slot, name, type, type_name, length, sectors, start, execute,
// autorun, hidden, protected, (erased with show_erased), date, and for an erased entry
// recoverable: whether undelete can bring it back.
Json file_json(const FileInfo& file, bool show_erased);

// The fields of a disk that ls and info share: system, label, directory_tracks.
void add_disk_fields(Json& object, const DiskInfo& disk);

// The ls listing: a header line with the system and label, one aligned row per file and a
// summary of files, free slots and free kilobytes.
std::string listing_text(const DiskInfo& disk, const std::vector<FileInfo>& files,
                         bool show_erased);

// The info report: one aligned line per figure.
std::string info_text(const DiskInfo& disk);
