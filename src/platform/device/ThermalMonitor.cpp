/*
 * Tracks a thermal state and posts a change notification on the main queue whenever the state
 * actually changes. The state comes from QUELLORA_THERMAL at creation, from setThermalState, or
 * from polling. pollZones maps the hottest zone's temperature to a state through
 * stateForTemperature, and startPolling repeats that on the main queue through a chain of delayed
 * tasks that holds only a weak reference.
 */
#include "platform/device/ThermalMonitor.h"

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/log/OSLog.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

std::string describe(ThermalState state) {
  switch (state) {
    case ThermalState::nominal: return "nominal";
    case ThermalState::fair: return "fair";
    case ThermalState::serious: return "serious";
    case ThermalState::critical: return "critical";
  }
  // Reached only for raw values outside the four cases; for example, a cast 7 gives "unknown (7)".
  return "unknown (" + std::to_string(static_cast<int>(state)) + ")";
}

ThermalMonitor::ThermalMonitor(std::shared_ptr<NotificationCenter> center, std::shared_ptr<DispatchQueue> mainQueue)
    : center_(std::move(center)), mainQueue_(std::move(mainQueue)) {}

std::shared_ptr<ThermalMonitor> ThermalMonitor::fromEnvironment(std::shared_ptr<NotificationCenter> center,
                                                                std::shared_ptr<DispatchQueue> mainQueue) {
  // Made through make_shared because startPolling needs weak_from_this, which works only on a
  // monitor owned by a shared_ptr.
  auto monitor = std::make_shared<ThermalMonitor>(std::move(center), std::move(mainQueue));
  const char* value = std::getenv("QUELLORA_THERMAL");
  const std::string text = value ? value : "";
  if (text == "sysfs") {
    // Reads once right away so the state is current before the first 5-second tick.
    monitor->pollZones();
    monitor->startPolling(std::chrono::seconds(5));
  } else if (text == "fair") {
    // Preset states are written directly, so no change notification is posted for them.
    monitor->state_ = ThermalState::fair;
  } else if (text == "serious") {
    monitor->state_ = ThermalState::serious;
  } else if (text == "critical") {
    monitor->state_ = ThermalState::critical;
  } else if (!text.empty() && text != "nominal") {
    OSLog("com.quellora.platform", "device")
        .log(OSLogType::error, "QUELLORA_THERMAL=" + text + " is not nominal, fair, serious, critical or sysfs; using nominal");
  }
  return monitor;
}

ThermalState ThermalMonitor::thermalState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void ThermalMonitor::setThermalState(ThermalState state) {
  {
    std::lock_guard lock(mutex_);
    // Equal states return early, so listeners hear only real changes; the post is queued after the
    // lock is released.
    if (state_ == state) return;
    state_ = state;
  }
  mainQueue_->async([center = center_] { center->post(didChangeNotification); });
}

ThermalState ThermalMonitor::stateForTemperature(double celsius) {
  // Thresholds are inclusive: 75.0 gives serious, 74.9 gives fair and 59.9 gives nominal.
  if (celsius >= 85) return ThermalState::critical;
  if (celsius >= 75) return ThermalState::serious;
  if (celsius >= 60) return ThermalState::fair;
  return ThermalState::nominal;
}

void ThermalMonitor::pollZones(const fs::path& root) {
  std::optional<double> hottest;
  std::error_code error;
  // A missing or unreadable root sets the error code and yields no entries, which leaves the state
  // unchanged.
  for (const auto& entry : fs::directory_iterator(root, error)) {
    if (entry.path().filename().string().rfind("thermal_zone", 0) != 0) continue;
    std::ifstream in(entry.path() / "temp");
    long milli = 0;
    // Zone values are in millidegrees, so 62000 becomes 62.0 °C; a file that does not parse as a
    // number is skipped.
    if (in >> milli && (!hottest || milli / 1000.0 > *hottest)) hottest = milli / 1000.0;
  }
  if (hottest) setThermalState(stateForTemperature(*hottest));
}

void ThermalMonitor::startPolling(Duration interval, fs::path root) {
  std::weak_ptr<ThermalMonitor> weak = weak_from_this();
  // Captures only a weak pointer, so a pending poll does not keep the monitor alive. Each poll
  // schedules the next, and the chain stops once the monitor is gone.
  mainQueue_->asyncAfter(interval, [weak, interval, root] {
    if (auto self = weak.lock()) {
      self->pollZones(root);
      self->startPolling(interval, root);
    }
  });
}

}  // namespace Quellora::platform
