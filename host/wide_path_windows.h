// What every Windows source of host/ shares: paths for the wide-character functions, which the
// program holds as UTF-8, and the C library's error numbers for the system's errors.
#pragma once

#include <windows.h>

#include <string>

// A host path (UTF-8) as the wide-character file functions take it. Empty, with errno set, when
// it is empty or is not UTF-8: no file is opened under a guessed name then.
std::wstring wide(const std::string& path);

// The C library's error number nearest to a system error, for the messages.
int errno_of_error(DWORD error);

// errno set from GetLastError(), as errno_of_error gives it.
void set_errno_from_last_error();
