// The seed corpus of fuzz_forms: an image in each of its forms.
#pragma once

#include <filesystem>

// Writes the seeds into dir (created): each is one byte choosing the file's name, then the file.
void write_forms_seeds(const std::filesystem::path& dir);
