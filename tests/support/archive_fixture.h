// What the tests of unpack and pack share: a disk whose manifest shows every field, a folder's
// files read back, and a run that must succeed without a word.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/fixture_image.h"
#include "tests/support/program_runner.h"

// A small disk of every native type, whose manifest is written out in full: a MasterDos disk
// labelled GAMES with 6 directory tracks; intro, a protected BASIC program with an autorun line
// and a date; pic, a hidden SCREEN$; code, CODE with a start and an execute address of its
// own; Game and GAME, arrays one of whose names unpack must change; con, another computer's
// CODE, whose name the host cannot keep.
FixtureImage native_types_image();

// Every file of a folder and its bytes.
std::map<std::string, Bytes> folder_contents(const std::filesystem::path& folder);

// The run ended with status 0 and printed nothing.
void expect_quiet_success(const ProgramRun& run, const std::string& what);
