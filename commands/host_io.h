// Host files as the one-shot commands read and write them, their failures worded as the
// commands report them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_info.h"
#include "host/host_file.h"
#include "host/result.h"

// Writes data as the whole of a host file through the safe replace. On failure the message
// says why it is not written (the file, if it was there, is as it was).
Status replace_host_file(const std::string& path, std::span<const std::uint8_t> data,
                         LinkPolicy links = LinkPolicy::kFollow);

// The host path that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

// Writes a file's data to the host: to standard output (in binary mode) for "-", otherwise
// through the safe replace, keeping an existing file unless replace is set. False, reported as
// `dskutil: IMAGE: NAME: message`, when it is not written.
// A path the command made from the file's name (links kReplaceLink) never writes through a
// symbolic link; one the user gave does.
bool write_host_file(const std::string& image, const FileInfo& file, const std::string& path,
                     std::span<const std::uint8_t> data, bool replace,
                     LinkPolicy links = LinkPolicy::kFollow);

// As write_host_file, for the file that parts name below the folder base (host_file.h: no link
// below base is followed, and a link at the file's place is replaced).
bool write_host_file_below(const std::string& image, const FileInfo& file, const std::string& base,
                           std::span<const std::string> parts, std::span<const std::uint8_t> data,
                           bool replace);

// Writes one file of an unpacked folder, parts below base, through the safe replace, never
// through a link below base; false, reported as `dskutil: PATH: cannot write: message`, when
// it is not written.
bool write_folder_file(const std::string& base, std::span<const std::string> parts,
                       std::span<const std::uint8_t> data);

// The whole of a host file for put, which stores it: a Failure, its message what put reports
// as `dskutil: IMAGE: PATH: message`, when it cannot be read or is larger than any disk.
Result<std::vector<std::uint8_t>> read_file_to_store(const std::string& path);

// The whole of a host file for pack: none, reported as `dskutil: REPORT_AS: NAME: message`,
// when it cannot be read or is larger than any file the disk can hold. The message shows the
// path as shown_path, the folder entry's bytes in it escaped.
std::optional<std::vector<std::uint8_t>> read_file_to_pack(const std::string& path,
                                                           std::string_view report_as,
                                                           std::string_view name,
                                                           const std::string& shown_path);
