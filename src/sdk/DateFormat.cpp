/*
 * Turns a date pattern into a list of fields once, then formats or parses local times by walking
 * that list in order. make splits the pattern into letter runs and literal text. format appends
 * each field's text. parse consumes the input field by field into ParsedFields, range-checks the
 * result and rebuilds the instant with mktime. Both directions use the process's local time zone
 * through localtime_r and mktime.
 */
#include "sdk/DateFormat.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/foundation/AsciiCase.h"

namespace Quellora {

namespace {
// Any other letter outside quotes makes make() fail.
constexpr std::string_view kSupported = "yMdHhamsSE";
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Zero-fills to at least `width` digits but never shortens: padded(7, 2) gives "07" and
// padded(2024, 2) gives "2024", so the caller must cut two-digit years itself.
std::string padded(int value, size_t width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", static_cast<int>(width), value);
  return text;
}

// Milliseconds as `width` fraction digits: truncated below 3, zero-filled above.
std::string fractionDigits(int millis, size_t width) {
  // For example, 45 ms becomes "045"; width 2 then gives "04" and width 5 gives "04500".
  std::string digits = padded(millis, 3);
  digits.resize(width, '0');
  return digits;
}

std::string_view nameOf(std::string_view full, size_t width) { return width >= 4 ? full : full.substr(0, 3); }

// Reads a number of exactly `width` digits, or 1 to `maxWidth` digits when width is 1.
std::optional<int> readNumber(std::string_view text, size_t& position, size_t width, size_t maxWidth) {
  // A one-letter field reads greedily, so "d" takes "7" or "17". Wider fields need exactly that
  // many digits, so "dd" rejects "7/".
  const size_t limit = width == 1 ? maxWidth : width;
  size_t count = 0;
  int value = 0;
  while (count < limit && position + count < text.size() && std::isdigit(static_cast<unsigned char>(text[position + count]))) {
    value = value * 10 + (text[position + count] - '0');
    ++count;
  }
  if (count == 0 || (width > 1 && count != width)) return std::nullopt;
  position += count;
  return value;
}

// Reads one of `names` (full or three-letter form, per width); gives its index.
template <size_t N>
std::optional<int> readName(std::string_view text, size_t& position, size_t width,
                            const std::array<std::string_view, N>& names) {
  // Matching ignores case; the first name in table order that matches wins, and position moves
  // past it.
  for (size_t i = 0; i < N; ++i) {
    const std::string_view name = nameOf(names[i], width);
    if (platform::equalsIgnoringAsciiCase(text.substr(position, name.size()), name)) {
      position += name.size();
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Two-digit years fall within the 80 years before and the 20 after now.
int expandTwoDigitYear(int twoDigits) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int thisYear = local.tm_year + 1900;
  // Puts the digits in this century, then shifts by a century when the result leaves the window.
  // When this year ends in 25, "46" would be 21 years ahead, so it drops back 100. When it ends in
  // 90, "05" would be 85 back, so it moves ahead 100.
  int year = thisYear - thisYear % 100 + twoDigits;
  if (year > thisYear + 20) year -= 100;
  if (year <= thisYear - 80) year += 100;
  return year;
}

// Defaults stand in for fields the pattern lacks, so "HH:mm" parses to that time on the 1970
// default day. hour12 and pm are kept apart because h and a may come in either order.
struct ParsedFields {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millis = 0;
  std::optional<int> hour12;
  std::optional<bool> pm;
};
}  // namespace

std::optional<DateFormat> DateFormat::make(std::string_view pattern) {
  DateFormat format;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // A quoted run becomes one literal and '' becomes a single quote; an unclosed quote makes the
    // pattern invalid.
    if (c == '\'') {
      const size_t close = pattern.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      format.fields_.push_back({0, 0, close == i + 1 ? "'" : std::string(pattern.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      if (kSupported.find(c) == std::string_view::npos) return std::nullopt;
      // A run of one letter forms one field whose width is the run's length: "yyyyMMdd" gives y×4,
      // M×2 and d×2.
      size_t width = 1;
      while (i + width < pattern.size() && pattern[i + width] == c) ++width;
      format.fields_.push_back({c, width, {}});
      i += width;
    } else {
      format.fields_.push_back({0, 0, std::string(1, c)});
      ++i;
    }
  }
  return format;
}

std::string DateFormat::format(TimePoint date) const {
  using namespace std::chrono;
  // Flooring rather than truncating keeps the fraction in 0–999 for instants before the epoch,
  // where truncation would leave a negative remainder.
  const auto millis = floor<milliseconds>(date);
  const auto seconds = floor<std::chrono::seconds>(millis);
  const std::time_t time = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  const int fraction = static_cast<int>((millis - seconds).count());
  std::string text;
  for (const Field& field : fields_) {
    const int year = local.tm_year + 1900;
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    switch (field.letter) {
      case 0: text += field.literal; break;
      // yy writes the last two digits; any other width writes the whole year, zero-filled to that
      // width.
      case 'y': text += field.width == 2 ? padded(year % 100, 2) : padded(year, field.width); break;
      case 'M':
        text += field.width >= 3 ? std::string(nameOf(kMonths[local.tm_mon], field.width))
                                 : padded(local.tm_mon + 1, field.width);
        break;
      case 'd': text += padded(local.tm_mday, field.width); break;
      case 'H': text += padded(local.tm_hour, field.width); break;
      case 'h': text += padded(hour12, field.width); break;
      case 'a': text += local.tm_hour < 12 ? "AM" : "PM"; break;
      case 'm': text += padded(local.tm_min, field.width); break;
      case 's': text += padded(local.tm_sec, field.width); break;
      case 'S': text += fractionDigits(fraction, field.width); break;
      case 'E': text += std::string(nameOf(kWeekdays[local.tm_wday], field.width)); break;
    }
  }
  return text;
}

std::optional<DateFormat::TimePoint> DateFormat::parse(std::string_view text) const {
  ParsedFields parsed;
  size_t position = 0;
  for (const Field& field : fields_) {
    std::optional<int> value;
    switch (field.letter) {
      case 0:
        // Literals must match exactly, case included; continue skips the value check below, which
        // applies only to letter fields.
        if (text.substr(position, field.literal.size()) != field.literal) return std::nullopt;
        position += field.literal.size();
        continue;
      case 'y':
        value = readNumber(text, position, field.width, 4);
        // Only yy is windowed; y reads up to four digits and keeps them as given, so "y" on "25"
        // means the year 25.
        if (value && field.width == 2) value = expandTwoDigitYear(*value);
        if (value) parsed.year = *value;
        break;
      case 'M':
        if (field.width >= 3) {
          if ((value = readName(text, position, field.width, kMonths))) parsed.month = *value + 1;
        } else if ((value = readNumber(text, position, field.width, 2))) {
          parsed.month = *value;
        }
        break;
      case 'd': if ((value = readNumber(text, position, field.width, 2))) parsed.day = *value; break;
      case 'H': if ((value = readNumber(text, position, field.width, 2))) parsed.hour = *value; break;
      case 'h': if ((value = readNumber(text, position, field.width, 2))) parsed.hour12 = *value; break;
      case 'm': if ((value = readNumber(text, position, field.width, 2))) parsed.minute = *value; break;
      case 's': if ((value = readNumber(text, position, field.width, 2))) parsed.second = *value; break;
      case 'S':
        // Scales by the field's width, not by the digits read: "SS" with "45" gives 450 ms, and
        // "SSSS" with "4567" gives 456.
        if ((value = readNumber(text, position, field.width, 9))) {
          int millis = *value;
          for (size_t digits = field.width; digits > 3; --digits) millis /= 10;
          for (size_t digits = field.width; digits < 3; ++digits) millis *= 10;
          parsed.millis = millis;
        }
        break;
      case 'a':
        if (platform::equalsIgnoringAsciiCase(text.substr(position, 2), "AM") || platform::equalsIgnoringAsciiCase(text.substr(position, 2), "PM")) {
          parsed.pm = std::tolower(static_cast<unsigned char>(text[position])) == 'p';
          position += 2;
          // Marks the field as read so the check below passes; the hour itself is fixed after the
          // loop.
          value = 0;
        }
        break;
      case 'E': value = readName(text, position, field.width, kWeekdays); break;
    }
    if (!value) return std::nullopt;
  }
  if (position != text.size()) return std::nullopt;
  if (parsed.hour12) {
    if (*parsed.hour12 < 1 || *parsed.hour12 > 12) return std::nullopt;
    // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15; without an a field the hour is taken as AM.
    // An a field without h leaves an H hour untouched.
    parsed.hour = *parsed.hour12 % 12 + (parsed.pm.value_or(false) ? 12 : 0);
  }
  if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1 || parsed.day > 31 || parsed.hour > 23 ||
      parsed.minute > 59 || parsed.second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = parsed.year - 1900;
  local.tm_mon = parsed.month - 1;
  local.tm_mday = parsed.day;
  local.tm_hour = parsed.hour;
  local.tm_min = parsed.minute;
  local.tm_sec = parsed.second;
  local.tm_isdst = -1;
  const std::time_t time = std::mktime(&local);
  // mktime returns -1 on failure, but -1 is also a real instant next to the epoch, so -1 is
  // accepted only when the parsed day is the last day of 1969.
  if (time == -1 && !(parsed.year == 1969 && parsed.month == 12 && parsed.day == 31)) return std::nullopt;
  // mktime rolls an overflowing day into the next month, so a changed day or month means the date
  // did not exist.
  if (local.tm_mday != parsed.day || local.tm_mon != parsed.month - 1) return std::nullopt;  // e.g. 30 February
  // The clock counts nanoseconds in 64 bits: about 1678 to 2262.
  constexpr auto kLimit =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count() - 1;
  // from_time_t converts seconds into the clock's ticks and would overflow outside this bound; the
  // one-second margin leaves room for the added milliseconds.
  if (time < -kLimit || time > kLimit) return std::nullopt;
  return std::chrono::system_clock::from_time_t(time) + std::chrono::milliseconds(parsed.millis);
}

std::optional<std::chrono::system_clock::time_point> convertStringToDate(std::string_view dateString,
                                                                         std::string_view format) {
  // The pattern is rebuilt on each call; an invalid pattern and unparsable text both give an
  // absent result.
  auto pattern = DateFormat::make(format);
  if (!pattern) return std::nullopt;
  return pattern->parse(dateString);
}

std::optional<std::string> convertDateToString(const std::optional<std::chrono::system_clock::time_point>& date,
                                               std::string_view format) {
  if (!date) return std::nullopt;
  auto pattern = DateFormat::make(format);
  if (!pattern) return std::nullopt;
  return pattern->format(*date);
}

}  // namespace Quellora
