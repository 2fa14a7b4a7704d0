// What a command printed, taken apart: its bytes as text, its lines, and its lines of JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

std::string text_of(const Bytes& bytes);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// The lines, each with a line feed after it.
std::string lines_text(const std::vector<std::string>& lines);

// Every line of a command's JSON output, parsed.
std::vector<nlohmann::json> json_lines(const std::string& text);

// Whether the text holds a byte that a terminal would act on, a line feed aside.
bool has_control_bytes(const std::string& text);
