// The computer's clock, as a person reads it: local time to the minute.
#pragma once

#include <optional>

struct LocalTime {
  int year = 0;  // e.g. 2027
  int month = 0, day = 0, hour = 0, minute = 0;
};

// Now, in the computer's local time; none when the clock gives no time.
std::optional<LocalTime> local_time_now();
