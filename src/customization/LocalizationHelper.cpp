/*
 * Reads, checks and writes text-override tables for strings files. extractLocalizationOverrides
 * picks one Localizable.strings file from a bundle and parses it leniently, and extractOverrides
 * and extractSDKOverrides filter that table down to a list of keys. The remaining static methods
 * report on a table (summary text, required keys, completeness counts), build counted and
 * relative-time texts through LocalizationManager, and turn a table back into strings-file text
 * for an atomic save. No state survives between calls: the clock and the bundle are read again on
 * each call.
 */
#include "customization/LocalizationHelper.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "quellora/LocalizationKeys.h"
#include "quellora/LocalizationManager.h"
#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/StringsTable.h"

namespace Quellora {

namespace fs = std::filesystem;
using Table = LocalizationHelper::Table;

namespace {
// A language code names a folder: plain letters, digits, '-' and '_' only.
bool isPlainLanguage(const std::string& language) {
  // The code becomes the folder name in `lang + ".lproj"`, so only letters, digits, '-' and '_'
  // may reach it. An empty code, or one holding '.' or '/', skips straight to the default file.
  if (language.empty()) return false;
  for (char c : language) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Each character is handled on its own, so `a"b\c` becomes `a\"b\\c`. Other control characters,
// such as '\r', pass through unchanged.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string utcNow() {
  // The time comes from the platform clock service rather than the system clock, so a swapped
  // clock also changes the generated header.
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::Services::current().clock()->now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  // "YYYY-MM-DD HH:MM:SS +0000" needs 26 bytes with its NUL for a four-digit year, well within 40.
  // The offset is written as a literal because gmtime_r always gives UTC.
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

// Whole seconds from `date` to now, truncated toward zero and held within 64 bits.
int64_t secondsSince(platform::TimePoint date) {
  using Seconds = std::chrono::duration<double>;
  // The difference is taken in double seconds so that extreme time points cannot overflow an
  // integer subtraction.
  const double now = Seconds(platform::Services::current().clock()->now().time_since_epoch()).count();
  const double s = std::trunc(now - Seconds(date.time_since_epoch()).count());
  // Converting a double outside int64_t range is undefined, so anything past about ±9.2e18 is
  // clamped first. For example, 59.9 truncates to 59 and -0.5 truncates to 0.
  if (s >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (s <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(s);
}

}  // namespace

Table LocalizationHelper::parseStringsFile(const fs::path& file) {
  platform::StringsTable table = platform::StringsTable::read(file, platform::StringsTable::Reading::lenient);
  // The entries are returned as read even when an error is reported; only the printed line marks
  // the failure.
  if (!table.error.empty()) platform::print("⚠️ LocalizationHelper: Failed to read strings file at " + file.string());
  return std::move(table.entries);
}

Table LocalizationHelper::extractLocalizationOverrides(const platform::Bundle& bundle,
                                                       const std::optional<std::string>& language) {
  const std::string lang = language.value_or(platform::currentLanguageCode());
  std::optional<fs::path> file;
  // For "fr-CA" the search order is fr-CA.lproj, then the unlocalized file, then en.lproj. If the
  // first file is missing, the later lookups fill in.
  if (isPlainLanguage(lang)) file = bundle.pathForResource("Localizable", "strings", lang + ".lproj");
  if (!file) file = bundle.pathForResource("Localizable", "strings");
  if (!file) file = bundle.pathForResource("Localizable", "strings", "en.lproj");
  // When no file exists at all, the result is an empty table and nothing is printed.
  return file ? parseStringsFile(*file) : Table{};
}

Table LocalizationHelper::extractOverrides(const std::vector<std::string>& keys, const platform::Bundle& bundle,
                                           const std::optional<std::string>& language) {
  const Table all = extractLocalizationOverrides(bundle, language);
  Table chosen;
  for (const std::string& key : keys) {
    // Keys the file lacks are simply absent from the result. A key listed twice is inserted once,
    // because map insert ignores duplicates.
    if (auto it = all.find(key); it != all.end()) chosen.insert(*it);
  }
  return chosen;
}

Table LocalizationHelper::extractSDKOverrides(const platform::Bundle& bundle, const std::optional<std::string>& language) {
  return extractOverrides(LocalizationKeys::allKeys(), bundle, language);
}

std::string LocalizationHelper::generateLocalizationTable(const Table& overrides) {
  // An empty table gets a fixed sentence instead of a header saying 0 entries.
  if (overrides.empty()) return "No localization overrides";
  std::string text = "Localization Overrides (" + std::to_string(overrides.size()) + " entries):\n";
  for (const auto& [key, value] : overrides) text += "• " + key + "\n  → " + value + "\n\n";
  return text;
}

std::vector<std::string> LocalizationHelper::validateOverrides(const Table& overrides) {
  std::vector<std::string> missing;
  // The missing keys are reported in this fixed order, not in the table's order.
  for (std::string_view key : {LocalizationKeys::welcomeTitle, LocalizationKeys::getStartedButton,
                               LocalizationKeys::continueButton, LocalizationKeys::cancelButton}) {
    if (!overrides.contains(std::string(key))) missing.emplace_back(key);
  }
  return missing;
}

LocalizationHelper::Completeness LocalizationHelper::checkCompleteness(const Table& overrides) {
  Completeness result;
  // Each key of allKeys counts toward exactly one of the two totals. Table keys outside allKeys
  // are not counted at all.
  for (const std::string& key : LocalizationKeys::allKeys()) ++(overrides.contains(key) ? result.complete : result.missing);
  return result;
}

std::string LocalizationHelper::pluralString(int64_t count, const std::string& singular, const std::string& plural) {
  // Only exactly 1 takes the singular, so 0 gives "0 items" and -1 gives "-1 items".
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string LocalizationHelper::timeAgoString(platform::TimePoint date) {
  const int64_t s = secondsSince(date);
  auto& manager = LocalizationManager::shared();
  // Dates in the future give negative seconds and also land here.
  if (s < 60) return manager.string(std::string(LocalizationKeys::justNow), std::string("Just now"));
  struct Row {
    int64_t unit;
    std::string_view key;
    const char* suffix;
  };
  static constexpr Row minutes{60, LocalizationKeys::minutesAgo, " minutes ago"};
  static constexpr Row hours{3600, LocalizationKeys::hoursAgo, " hours ago"};
  static constexpr Row days{86400, LocalizationKeys::daysAgo, " days ago"};
  // For s = 7200 the hours row is chosen, count = 7200 / 3600 = 2, and the fallback is "2 hours
  // ago". For s = 90 the minutes row gives count 1.
  const Row& row = s < 3600 ? minutes : s < 86400 ? hours : days;
  const int64_t count = s / row.unit;
  return manager.string(std::string(row.key), std::to_string(count) + row.suffix, {count});
}

std::string LocalizationHelper::exportToStringsFormat(const Table& overrides) {
  std::string text = "/* Quellora SDK Localization Overrides */\n/* Generated on " + utcNow() + " */\n\n";
  for (const auto& [key, value] : overrides) text += "\"" + escaped(key) + "\" = \"" + escaped(value) + "\";\n";
  return text;
}

void LocalizationHelper::saveOverrides(const Table& overrides, const fs::path& file) {
  // If the write throws, the exception propagates and the success line is never printed.
  platform::writeFileAtomically(file, exportToStringsFormat(overrides));
  platform::print("✅ LocalizationHelper: Saved " + std::to_string(overrides.size()) + " overrides to " + file.string());
}

}  // namespace Quellora
