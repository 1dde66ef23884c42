#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Clock.h"

namespace Quellora::platform {

class DispatchQueue;
class NotificationCenter;

// The process thermal state; any other raw value is an unknown state.
enum class ThermalState : int { nominal = 0, fair = 1, serious = 2, critical = 3 };
std::string describe(ThermalState state);

// How hot the machine runs: set by hand (tests, demo) or read from the sysfs
// thermal zones (hottest zone: 60 °C fair, 75 °C serious, 85 °C critical).
// Each change posts "NSProcessInfoThermalStateDidChangeNotification" on the main queue.
class ThermalMonitor : public std::enable_shared_from_this<ThermalMonitor> {
 public:
  static constexpr const char* didChangeNotification = "NSProcessInfoThermalStateDidChangeNotification";

  ThermalMonitor(std::shared_ptr<NotificationCenter> center, std::shared_ptr<DispatchQueue> mainQueue);
  // QUELLORA_THERMAL=nominal|fair|serious|critical|sysfs (default nominal; other values: a warning and the default).
  static std::shared_ptr<ThermalMonitor> fromEnvironment(std::shared_ptr<NotificationCenter> center,
                                                         std::shared_ptr<DispatchQueue> mainQueue);

  ThermalState thermalState() const;
  void setThermalState(ThermalState state);

  static ThermalState stateForTemperature(double celsius);
  // Reads every thermal_zone*/temp (millidegrees) under `root`; no readable zone leaves the state.
  void pollZones(const std::filesystem::path& root = "/sys/class/thermal");
  // Polls every `interval` on the main queue's clock while the monitor lives.
  void startPolling(Duration interval, std::filesystem::path root = "/sys/class/thermal");

 private:
  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<DispatchQueue> mainQueue_;
  mutable std::mutex mutex_;
  ThermalState state_ = ThermalState::nominal;
};

}  // namespace Quellora::platform
