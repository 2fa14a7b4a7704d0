// JSON Lines of Json documents, as the writer writes them.
#include "commands/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <random>

namespace {

// JSON Lines are written as Json::dump writes them, whatever the values: random trees of
// every kind of value, with strings of any bytes (quotes, controls, valid and broken UTF-8).
Json random_json(std::mt19937& random, int depth) {
  std::uniform_int_distribution<int> kind(0, depth > 3 ? 6 : 8);
  auto random_string = [&] {
    std::string text;
    std::uniform_int_distribution<int> length(0, 12), byte(0, 255), plain(32, 126);
    for (int i = length(random); i > 0; --i)
      text.push_back(static_cast<char>(random() % 3 == 0 ? byte(random) : plain(random)));
    if (random() % 8 == 0) text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // whole UTF-8
    return text;
  };
  switch (kind(random)) {
    case 0: return nullptr;
    case 1: return random() % 2 == 0;
    case 2: return static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31);
    case 3: return std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(random() % 3);
    case 4: return std::numeric_limits<std::uint64_t>::max() - random() % 3;
    case 5: return static_cast<double>(random()) / 7.0;
    case 6: return random_string();
    case 7: {
      Json array = Json::array();
      for (int i = static_cast<int>(random() % 4); i > 0; --i)
        array.push_back(random_json(random, depth + 1));
      return array;
    }
    default: {
      Json object = Json::object();
      for (int i = static_cast<int>(random() % 5); i > 0; --i)
        object[random_string()] = random_json(random, depth + 1);
      return object;
    }
  }
}

TEST(JsonLines, WrittenByteForByteAsJsonDumpWritesThem) {
  std::mt19937 random(17);
  for (int round = 0; round < 2000; ++round) {
    Json object = Json::object();
    object["image"] = "disk.dsk";
    for (int i = 0; i < 4; ++i) object["k" + std::to_string(i)] = random_json(random, 0);
    JsonWriter line;
    line.value(object);
    line.end_line();
    ASSERT_EQ(line.text(), object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
  }
}

}  // namespace
