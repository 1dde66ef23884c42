#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace Quellora {

namespace platform {
class Bundle;
}

// Text-override tables in strings files: reading a bundle's "Localizable.strings"
// (comments, escapes and UTF-16 as the platform's strings reader takes them),
// checking and listing tables, writing them back in a form that reads back the
// same, and relative-time and counted texts.
struct LocalizationHelper {
  using Table = std::map<std::string, std::string>;
  struct Completeness {
    int64_t complete = 0;
    int64_t missing = 0;
    bool operator==(const Completeness&) const = default;
  };

  // The table of "<language>.lproj/Localizable.strings", else of the bundle's
  // default one; the language defaults to the current one. Entries that cannot
  // be read are left out without a word; a file that cannot be read or is not
  // valid text gives an empty table and one printed line.
  static Table extractLocalizationOverrides(const platform::Bundle& bundle, const std::optional<std::string>& language);
  static Table extractOverrides(const std::vector<std::string>& keys, const platform::Bundle& bundle,
                                const std::optional<std::string>& language);
  // Only the kit's keys.
  static Table extractSDKOverrides(const platform::Bundle& bundle, const std::optional<std::string>& language);

  static std::string generateLocalizationTable(const Table& overrides);
  // Which of welcome_title, get_started_button, continue_button, cancel_button the table lacks.
  static std::vector<std::string> validateOverrides(const Table& overrides);
  static Completeness checkCompleteness(const Table& overrides);
  static std::string pluralString(int64_t count, const std::string& singular, const std::string& plural);
  // "Just now", else minutes, hours or days before the clock's now, through LocalizationManager.
  static std::string timeAgoString(platform::TimePoint date);

  // Two comment lines, an empty line, then `"key" = "value";` per key in order,
  // with backslash, quote, line feed and tab escaped in keys and values.
  static std::string exportToStringsFormat(const Table& overrides);
  // Writes the file atomically (a temporary file renamed over it); throws std::system_error.
  static void saveOverrides(const Table& overrides, const std::filesystem::path& file);

 private:
  static Table parseStringsFile(const std::filesystem::path& file);
};

}  // namespace Quellora
