// The seeds of the BASIC fuzz target: programs built from the token table, their listings,
// and listings with errors.
#pragma once

#include <filesystem>

void write_basic_seeds(const std::filesystem::path& dir);
