#include "testing/support/TestServices.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace Quellora::testing {

namespace fs = std::filesystem;

namespace {
fs::path makeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "quellora-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}
}  // namespace

TestServices::TestServices()
    : home_(makeTemporaryFolder()),
      clock_(std::make_shared<platform::ManualClock>()),
      mainQueue_(platform::RunLoopQueue::create("main", clock_)) {
  auto& services = platform::Services::current();
  services.reset();
  services.setClock(clock_);
  services.setMainQueue(mainQueue_);
  services.setGlobalQueue(platform::ConcurrentQueue::create("global", clock_, 4));
  services.setNotificationCenter(std::make_shared<platform::NotificationCenter>());
  services.setUserDefaults(std::make_shared<platform::UserDefaults>());
  services.setFiles(std::make_shared<const platform::FileLocations>(home_));
  services.setDevice(std::make_shared<const platform::DeviceInfo>(testDevice()));
  services.setMainBundle(std::make_shared<const platform::Bundle>(home_, nlohmann::json::object()));
}

TestServices::~TestServices() {
  platform::Services::current().reset();
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

void TestServices::advance(platform::Duration delta) {
  clock_->advance(delta);
  mainQueue_->runPending();
}

void TestServices::setDevice(platform::DeviceInfo device) {
  platform::Services::current().setDevice(std::make_shared<const platform::DeviceInfo>(std::move(device)));
}

platform::DeviceInfo TestServices::testDevice() {
  platform::DeviceInfo device;
  device.machineIdentifier = "iPhone15,2";
  device.identifierForVendor = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  device.systemName = "iOS";
  device.systemVersion = "18.2";
  return device;
}

}  // namespace Quellora::testing
