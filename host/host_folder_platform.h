// Folder operations that differ between host systems; used only by host_folder.cpp.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/host_file_platform.h"
#include "host/host_folder.h"

// The entries of a folder that walk_folders holds; false, with errno, when it cannot be read.
bool list_held_folder(const HeldFolder& folder, std::vector<HostFolderEntry>& entries);

// Opens `name` in a folder that walk_folders holds for binary reading, without following a link
// and without blocking. nullptr when it cannot be, with `kind` kLink for a link, kFolder or
// kOther for what is no regular file, and otherwise kMissing with errno set.
std::FILE* open_regular_in(const HeldFolder& folder, const std::string& name, HostEntryKind& kind);

// What is at path, links followed.
HostEntryKind followed_kind(const std::string& path);

// Removes what is at path, a folder with everything in it, no link followed; false, with errno,
// when something could not be removed.
bool remove_tree(const std::string& path);

// The host's folder separator, as it joins a folder and a name.
char preferred_separator();
