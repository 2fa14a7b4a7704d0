// Host paths for the wide-character functions of Windows, which every Windows source of host/
// calls with paths the program holds as UTF-8.
#pragma once

#include <string>

// A host path (UTF-8) as the wide-character file functions take it. Empty, with errno set, when
// it is empty or is not UTF-8: no file is opened under a guessed name then.
std::wstring wide(const std::string& path);
