// What a sequence of changes must keep on a sound image, for the fuzz target.
#pragma once

#include <cstdint>
#include <span>

// Makes a new disk and runs on it the changes behind put, rm, mv and attr that the bytes
// choose, and aborts with a message when the image does not check clean after one of them.
void check_change_sequence(std::span<const std::uint8_t> bytes);
