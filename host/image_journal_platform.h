// The system calls of changing an image in place, which differ between host systems; used
// only by image_journal.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// An image file open for positioned reads and writes: a descriptor or a HANDLE.
using UpdateHandle = std::intptr_t;
inline constexpr UpdateHandle kNoUpdateHandle = -1;

// Opens the existing regular file at path for reading and writing in place; kNoUpdateHandle,
// with errno set, when it cannot be.
UpdateHandle open_for_update(const std::string& path);
void close_update(UpdateHandle handle);
bool update_length(UpdateHandle handle, std::uint64_t& length);
// Exactly data.size() bytes at offset; false, with errno set, when fewer are read or written.
bool read_for_update(UpdateHandle handle, std::uint64_t offset, std::span<std::uint8_t> data);
bool write_in_place(UpdateHandle handle, std::uint64_t offset, std::span<const std::uint8_t> data);
bool sync_update(UpdateHandle handle);

// The path of the file that path's symbolic links lead to (path itself where there are none,
// or where the system shows none).
std::string linked_file_path(const std::string& path);

// What is at a journal's path.
enum class JournalFileKind { kMissing, kRegular, kOther };
JournalFileKind journal_file_kind(const std::string& path);

// Makes a new file at path (none may be there) holding data, with the permission bits of the
// image open as `image`, synced with the folder that holds it; false, with errno set, and no
// file left, when it cannot be.
bool create_synced_file(const std::string& path, std::span<const std::uint8_t> data,
                        UpdateHandle image);
// Removes the file at path and syncs its folder; false, with errno set, when it cannot be.
bool remove_synced_file(const std::string& path);

// Sets the length of a file being written (sparse where the file system allows it), and writes
// bytes at an offset of it.
bool set_output_length(std::FILE* file, std::uint64_t length);
bool write_output_at(std::FILE* file, std::uint64_t offset, std::span<const std::uint8_t> data);
