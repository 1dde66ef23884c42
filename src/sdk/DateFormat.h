#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quellora {

// A date pattern in the Unicode date-field notation, in local time: y, yy, yyyy,
// M, MM, MMM, MMMM, d, dd, H, HH, h, hh, a, m, mm, s, ss, S..., E, EEE, EEEE and
// 'quoted' literals. Other letters make the pattern invalid.
class DateFormat {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // Absent for an invalid pattern.
  static std::optional<DateFormat> make(std::string_view pattern);

  std::string format(TimePoint date) const;
  // Absent unless the whole text matches and names a real local date.
  std::optional<TimePoint> parse(std::string_view text) const;

  struct Field {
    char letter = 0;  // 0 for a literal
    size_t width = 0;
    std::string literal;
  };

 private:
  std::vector<Field> fields_;
};

std::optional<std::chrono::system_clock::time_point> convertStringToDate(std::string_view dateString,
                                                                         std::string_view format);
std::optional<std::string> convertDateToString(const std::optional<std::chrono::system_clock::time_point>& date,
                                               std::string_view format);

}  // namespace Quellora
