#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Quellora::platform {

// Opens the app's page of the system settings. There is no settings app to hand
// over to here: each request is recorded and logged.
class SettingsOpener {
 public:
  static constexpr const char* openSettingsURLString = "app-settings:";

  static SettingsOpener& shared();

  // Opens `url`; false (and nothing recorded) for an empty URL.
  bool open(const std::string& url);
  std::vector<std::string> opened() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace Quellora::platform
