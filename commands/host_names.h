// Host file names made from names inside an image, safe on POSIX and Windows alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The name without trailing spaces, with every byte that a host could not keep in a file name
// written as %HH (upper-case hex): bytes outside 32 to 126, the separators and the characters
// Windows refuses (/ \ : * ? " < > |), '%' itself, and trailing dots and spaces. A name that
// Windows reserves for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and
// CONOUT$, with or without an extension or spaces before it, in any case) has its first letter
// escaped too, and an empty name is "%20". Different disk names give different host names.
std::string safe_host_name(std::span<const std::uint8_t> disk_name);

// The disk name a host file name stands for: each %HH (upper-case hex) that safe_host_name
// writes read back as its byte, every other byte as it is. So a file copied out and stored
// again keeps its name: disk_name_of_host(safe_host_name(name)) is the name without its
// trailing spaces (an empty name gives one space, which is the same name).
std::string disk_name_of_host(std::string_view host_name);
