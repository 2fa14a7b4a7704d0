// What ls and info show: the directory and the disk as text for people and as JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_writer.h"
#include "commands/name_text.h"
#include "fs/disk_info.h"
#include "fs/file_info.h"
#include "image/image_forms.h"

// A host path as text: control bytes (below 32, and 127) written \xHH, everything else kept.
std::string printable_path(std::string_view path);

// A file's place as text: the directories that hold it and its name, each shown escaped and
// joined by '/' (subdir/code); with mark_directory, a '/' after the name of a directory.
std::string file_path_text(const FileInfo& file, bool mark_directory);
// The directories that hold the file, as file_path_text joins them; empty at the top level.
std::string directory_path_text(const FileInfo& file);

// A date as ISO 8601 YYYY-MM-DDTHH:MM, with :SS after it where the date holds seconds (the
// packed form's); ls shows the same with a space for the T.
std::string iso_date(const FileDate& date);

// A date as typed: YYYY-MM-DDTHH:MM, with :SS where `seconds` allows them and alone
// YYYY-MM-DD (midnight) where `day_only` allows it; each field with its leading zeros. None for
// any other text or for a day that is not in the calendar, an hour past 23 or a minute or
// second past 59.
std::optional<FileDate> parse_iso_date(std::string_view text, bool day_only, bool seconds);

// The ls --json object of an image: image, system, label, directory_tracks, files (each
// with slot, name, path (subdir/code), directory (the path of the directory holding it, or
// null at the top level), type, type_name, length, sectors, start, execute, autorun, hidden,
// protected, with show_erased erased, for an erased entry recoverable: whether undelete can
// bring it back, and date), free_slots, free_sectors and free_kib.
// With a form, the image's form as well, at the end: form, container, member, record (for a
// record of a hard-disk image) and odd_tracks.
void write_ls_json(JsonWriter& json, std::string_view path, const DiskInfo& disk,
                        const std::vector<FileInfo>& files, bool show_erased,
                        const ImageForm* form = nullptr);

// The object of one in-use file as ls --json lists it in its files: slot, name, path,
// directory, type, type_name, length, sectors, start, execute, autorun, hidden, protected and
// date (and a BASIC program's program_length and variables_length).
void write_file_object(JsonWriter& json, const FileInfo& file);

// The info --json object of an image: image, system, label, directory_tracks, serial, files,
// free_slots, free_sectors, free_kib and bootable.
void write_info_json(JsonWriter& json, std::string_view path, const DiskInfo& disk,
                     const ImageForm* form = nullptr);

// The ls listing: a header line with the system and label, one aligned row per file and a
// summary of files, free slots and free kilobytes.
std::string ls_text(const DiskInfo& disk, const std::vector<FileInfo>& files,
                         bool show_erased);

// The info report: one aligned line per figure.
// With a form other than the plain file, lines for the form, its container and its odd tracks.
std::string info_text(const DiskInfo& disk, const ImageForm* form = nullptr);

// The odd tracks as text: numbers separated by commas, a run of three or more one after
// another as its ends (`0 to 79`).
std::string track_list_text(const std::vector<TrackNumber>& tracks);
