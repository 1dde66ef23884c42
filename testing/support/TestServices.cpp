/*
 * Fills the shared service registry with fresh instances that share one manual clock. The main
 * run-loop queue and a four-worker concurrent global queue are both built on that clock. Files and
 * the main bundle point at a private temporary home. Tests move time with advance, which then runs
 * what became due on the main queue, and the destructor resets the registry.
 */
#include "testing/support/TestServices.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace Quellora::testing {

// home_ is declared first, so its folder exists before FileLocations and Bundle receive its path;
// clock_ is built before mainQueue_, which takes it.
TestServices::TestServices()
    : home_("quellora-test"),
      clock_(std::make_shared<platform::ManualClock>()),
      mainQueue_(platform::RunLoopQueue::create("main", clock_)) {
  auto& services = platform::Services::current();
  // Reset first so that no service installed by an earlier test stays behind.
  services.reset();
  services.setClock(clock_);
  services.setMainQueue(mainQueue_);
  services.setGlobalQueue(platform::ConcurrentQueue::create("global", clock_, 4));
  services.setNotificationCenter(std::make_shared<platform::NotificationCenter>());
  services.setUserDefaults(std::make_shared<platform::UserDefaults>());
  services.setFiles(std::make_shared<const platform::FileLocations>(home_.path()));
  services.setDevice(std::make_shared<const platform::DeviceInfo>(testDevice()));
  services.setMainBundle(std::make_shared<const platform::Bundle>(home_.path(), nlohmann::json::object()));
}

TestServices::~TestServices() {
  platform::Services::current().reset();
}

void TestServices::advance(platform::Duration delta) {
  // Only the main queue is run after the clock moves; the global queue is not touched here.
  clock_->advance(delta);
  mainQueue_->runPending();
}

void TestServices::setDevice(platform::DeviceInfo device) {
  // Replaces only the device entry and leaves the other services in place.
  platform::Services::current().setDevice(std::make_shared<const platform::DeviceInfo>(std::move(device)));
}

platform::DeviceInfo TestServices::testDevice() {
  platform::DeviceInfo device;
  device.machineIdentifier = "iPhone15,2";
  device.model = "iPhone";
  device.identifierForVendor = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  device.systemName = "iOS";
  device.systemVersion = "18.2";
  return device;
}

}  // namespace Quellora::testing
