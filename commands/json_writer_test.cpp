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

// Numbers are written two digits at a time below 10^8 and by the library above: each side of
// every change in their count of digits, and both sides of where the two ways meet.
TEST(JsonLines, NumbersAtEveryCountOfDigitsAsToStringWritesThem) {
  std::vector<std::uint64_t> numbers = {0, std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t power = 10; power <= 10'000'000'000'000'000'000u / 10; power *= 10)
    for (std::uint64_t near : {power - 1, power, power + 1, 2 * power + 7}) numbers.push_back(near);
  for (std::uint64_t number : numbers) {
    char text[20];
    std::string written(text, write_decimal(text, number));
    EXPECT_EQ(written, std::to_string(number));
    JsonWriter line;
    line.begin_object();
    line.member("a", number);
    line.member("b", -static_cast<std::int64_t>(number / 2));
    line.end_object();
    EXPECT_EQ(line.text(), Json({{"a", number}, {"b", -static_cast<std::int64_t>(number / 2)}}).dump());
  }
}

}  // namespace
