#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "quellora/Export.h"
#include "quellora/platform/foundation/FormatArgument.h"
#include "quellora/platform/foundation/Locale.h"
#include "quellora/platform/foundation/ObservableObject.h"
#include "quellora/platform/foundation/Published.h"

namespace Quellora {

// Looks host-customisable texts up by key: the host's overrides, then its
// Localizable table, then the 62 built-in English texts, then the table of its
// "QuelloraSDK.bundle", then the caller's fallback, then the key itself.
// Safe on any thread: overrides, English texts and the logging switch are kept
// under one lock, and every operation runs on the calling thread. Only the
// locale is published; override changes announce nothing.
class QUELLORA_API LocalizationManager : public platform::ObservableObject {
 public:
  static LocalizationManager& shared();
  static void resetForTesting();

  platform::Published<platform::Locale> currentLocale{platform::Locale{}, *this};
  platform::Published<std::string> currentLanguageCode{"en", *this};

  void setOverrides(const std::map<std::string, std::string>& overrides);
  void addOverride(const std::string& key, const std::string& value);
  void removeOverride(const std::string& key);
  void clearOverrides();
  void setLocale(const platform::Locale& locale);
  void setLogging(bool enabled);

  std::string string(const std::string& key, const std::optional<std::string>& fallback) const;
  // The looked-up text formatted with typed arguments. A text whose conversions
  // do not match the arguments (or that asks for %n, huge widths, ...) comes back
  // unformatted, and the key is logged.
  std::string string(const std::string& key, const std::optional<std::string>& fallback,
                     const std::vector<platform::FormatArgument>& arguments) const;

  std::string welcomeTitle() const;
  std::string welcomeSubtitle() const;
  std::string getStartedButton() const;
  std::string continueButton() const;
  std::string tryAgainButton() const;
  std::string cancelButton() const;
  std::string successTitle() const;
  std::string errorTitle() const;

  size_t overrideCount() const;
  std::vector<std::string> overrideKeys() const;
  bool hasOverride(const std::string& key) const;

  std::string getDebugInfo() const;
  void printDebugInfo() const;

  LocalizationManager(const LocalizationManager&) = delete;
  LocalizationManager& operator=(const LocalizationManager&) = delete;
  ~LocalizationManager() override = default;

 private:
  LocalizationManager();
  void loadDefaultStrings();
  void log(const std::string& line) const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> overrides_;
  std::map<std::string, std::string> defaultStrings_;
  bool enableLogging_ = false;
};

}  // namespace Quellora
