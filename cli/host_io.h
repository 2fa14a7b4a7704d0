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

// Writes data as the whole of the host file at path: to standard output (in binary mode) for
// "-", otherwise through the safe replace, keeping an existing file unless replace is set. A
// path the user gave: a link there is followed. The failure says why, in words that follow
// `IMAGE: NAME: `.
Status write_to_path(const std::string& path, std::span<const std::uint8_t> data, bool replace);

// The same for the file that parts name below the folder base, never through a link there
// (host_file.h open_output_below).
Status write_below(const std::string& base, std::span<const std::string> parts,
                   std::span<const std::uint8_t> data, bool replace);

// The whole of a regular host file for put, which stores it: a failure, worded as put reports
// it after `IMAGE: PATH: `, when it cannot be read or is larger than any disk.
Result<std::vector<std::uint8_t>> file_to_store(const std::string& path);
