// The JSON library's document type as the commands name it, declared only: the files that
// build or read a document include <nlohmann/json.hpp> themselves.
#pragma once

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
