#pragma once

#include <filesystem>
#include <memory>

#include "platform/Services.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/DispatchQueue.h"
#include "testing/support/TemporaryFolder.h"

namespace Quellora::testing {

// Installs test instances of the platform services for the life of the object:
// a manual clock, a main queue the test drives, an in-memory user defaults store,
// a private temporary home folder and a fixed device. Restores defaults after.
class TestServices {
 public:
  TestServices();
  ~TestServices();
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  platform::ManualClock& clock() { return *clock_; }
  platform::RunLoopQueue& mainQueue() { return *mainQueue_; }
  const std::filesystem::path& home() const { return home_.path(); }

  // Advances the clock, then runs what that queued on the main queue.
  void advance(platform::Duration delta);
  // Runs the main queue until nothing is left.
  size_t drainMainQueue() { return mainQueue_->runPending(); }
  void setDevice(platform::DeviceInfo device);

  static platform::DeviceInfo testDevice();

 private:
  TemporaryFolder home_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::shared_ptr<platform::RunLoopQueue> mainQueue_;
};

}  // namespace Quellora::testing
