// What the commands over a whole collection of images share (find, grep, dupes, diff and
// catalog): the files of an image with their paths, the one place a file's content is read
// for comparing, hashing and searching, and the lines and objects that name a file of an image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/batch_image.h"
#include "commands/json_writer.h"
#include "commands/report.h"
#include "fs/chain.h"
#include "fs/file_info.h"
#include "image/disk_image.h"

// The in-use files of the image up to the end of its directory, directories among them, each
// with the directories that hold it, in directory order.
std::vector<FileInfo> image_files(const DiskImage& disk);

// What a file holds as the collection commands compare, hash and search it: the data bytes get
// copies out, and of a compressed save the content it stands for, decoded. Of a damaged file,
// what could be read: of a broken chain the bytes before the break; of a compressed save whose
// stored bytes do not decode, none. Every comparison of content goes through here.
struct ComparedContent {
  std::vector<std::uint8_t> bytes;
  // What is wrong, as check words a broken chain and the decoder a save it cannot decode.
  std::optional<std::string> fault;
};
ComparedContent compared_content(const DiskImage& disk, const FileInfo& file);

// "IMAGE: PATH", the image as its label and the file as ls shows its path (a directory with a
// '/' after it), with every control byte escaped.
std::string file_line(const ShownImage& image, const FileInfo& file);

// The path of the file as ls shows it, a directory with a '/' after its name.
std::string shown_path(const FileInfo& file);

// The key a file is matched by between two disks: its path with a to z folded and the trailing
// spaces of each name dropped.
std::string path_key(const FileInfo& file);

// {"image", "member" (for a zip's member), "file": the file as ls --json lists it, and then
// whatever the caller adds before end_object.
void begin_file_object(JsonWriter& json, const ShownImage& image, const FileInfo& file);

// How a search over a collection ended, as grep's exit status says it: 0 when something
// matched, 1 when nothing did, 2 when something could not be read or asked (whatever matched).
int search_status(bool matched, Outcome outcome);
