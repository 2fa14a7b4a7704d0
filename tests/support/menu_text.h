// What the menu prints, as the tests of its keys expect it.
#pragma once

#include <string>

// The menu as the program prints it at start and for H and ?.
inline constexpr const char* kMenu =
    "** Brenthaw's Tarnvale .DSK manipulator **\n\n"
    "N: New .DSK file\n"
    "O: Open .DSK file\n"
    "W: Write changes\n"
    "D: Directory .DSK file\n"
    "S: Save file into .DSK\n"
    "L: Load file from .DSK\n"
    "Q: Quit program\n";

inline constexpr const char* kGuard = "Unsaved changes to DSK\nSave before continuing? Y/N\n";

// The same as strings, to build a session's expected output with +.
inline const std::string kMenuText = kMenu;
inline const std::string kGuardText = kGuard;

// What W and L say when the host file cannot be written.
inline const std::string kWriteError = "Sorry, there has been a disk write error\n";
