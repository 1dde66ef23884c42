/*
 * Formats a time point as UTC text to the millisecond.
 */
#include "platform/foundation/InternetDateTime.h"

#include <cstdio>
#include <ctime>

namespace Quellora::platform {

std::string internetDateTime(TimePoint time) {
  using namespace std::chrono;
  // floor rounds down even before the epoch, which keeps the milliseconds in 0..999. A time 1.5 s
  // before the epoch gives whole seconds of -2 and 500 ms, printed as :58.500Z.
  const auto whole = floor<seconds>(time);
  const std::time_t seconds = system_clock::to_time_t(whole);
  const auto millis = duration_cast<milliseconds>(time - whole).count();
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace Quellora::platform
