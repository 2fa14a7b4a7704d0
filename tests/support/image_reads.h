// An image read through the program under test: its listing, and its bytes in the plain form.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/test_support.h"

// What `ls --json IMAGE` gives, run in `dir`; null when it prints nothing.
nlohmann::json ls_json(const TempDir& dir, const std::string& image);

// The file of that name in an ls --json listing; null when there is none.
nlohmann::json listed_file(const nlohmann::json& listing, const std::string& name);

// The plain bytes of an image in any form, through convert (into plain-copy.dsk in `dir`).
Bytes plain_bytes(const TempDir& dir, const std::string& image);
