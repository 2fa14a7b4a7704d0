// The seed corpus of fuzz_forms: an image in each of its forms.
#pragma once

#include <filesystem>

// Writes the seeds into dir (created), in the input form fuzz/fuzz_forms.h gives.
void write_forms_seeds(const std::filesystem::path& dir);
