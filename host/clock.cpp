// The computer's clock.
#include "host/clock.h"

#include <ctime>

std::optional<LocalTime> local_time_now() {
  std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return std::nullopt;
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return std::nullopt;
  // tm counts years from 1900 and months from 0, so 127 and 0 become 2027 and 1.
  return LocalTime{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                   local->tm_min};
}
