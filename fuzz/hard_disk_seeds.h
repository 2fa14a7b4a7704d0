// The seed corpus of fuzz_hard_disk: new images of each form, and the layouts told apart by
// where their signature lies, as their first bytes and a count of zero sectors.
#pragma once

#include <filesystem>

// Writes the seeds into dir (created), in the input form fuzz/fuzz_hard_disk.h gives.
void write_hard_disk_seeds(const std::filesystem::path& dir);
