#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include <future>

#include "platform/Services.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CaptureDevice.h"
#include "platform/camera/DeviceInput.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/device/SystemSounds.h"
#include "platform/device/ThermalMonitor.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/support/LogCapture.h"
#include "testing/support/ScopedEnvironment.h"
#include "testing/support/TestServices.h"

namespace Quellora::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ScopedEnvironment;

// Counts the notices of one name, and on which queue they came.
struct NoticeCounter {
  // The observer captures this, so the counter must stay where it was built while its subscription
  // lives.
  explicit NoticeCounter(const char* name)
      : subscription(Services::current().notificationCenter()->addObserver(name, [this](const Notification&) {
          ++count;
          // onMain stays true only while every notice has run on the main queue; one notice off it
          // clears the flag for good.
          onMain = onMain && Services::current().mainQueue()->isCurrent();
        })) {}
  int count = 0;
  bool onMain = true;
  // Declared last so it is initialised after count and onMain, before which no notice can reach
  // them.
  Subscription subscription;
};

TEST(ThermalMonitorTest, ChangesPostOneNoticeOnTheMainQueue) {
  testing::TestServices services;
  auto monitor = Services::current().thermalMonitor();
  NoticeCounter notices(ThermalMonitor::didChangeNotification);
  EXPECT_EQ(monitor->thermalState(), ThermalState::nominal);
  monitor->setThermalState(ThermalState::serious);
  monitor->setThermalState(ThermalState::serious);  // no change, no notice
  EXPECT_EQ(notices.count, 0) << "delivered on the main queue";
  services.drainMainQueue();
  EXPECT_EQ(notices.count, 1);
  // An out-of-range value still counts as a change and posts a notice; describe shows it as
  // unknown with its number.
  monitor->setThermalState(static_cast<ThermalState>(7));
  services.drainMainQueue();
  EXPECT_EQ(notices.count, 2);
  EXPECT_EQ(describe(monitor->thermalState()), "unknown (7)");
  EXPECT_TRUE(notices.onMain);
}

TEST(ThermalMonitorTest, ThermalZonesDecideTheStateAtTheThresholds) {
  // Thresholds are inclusive at the bottom: 60, 75 and 85 °C begin fair, serious and critical.
  const std::vector<std::pair<double, ThermalState>> table = {
      {59.9, ThermalState::nominal}, {60, ThermalState::fair},      {74.9, ThermalState::fair},
      {75, ThermalState::serious},   {84.9, ThermalState::serious}, {85, ThermalState::critical}};
  for (const auto& [celsius, state] : table) EXPECT_EQ(ThermalMonitor::stateForTemperature(celsius), state) << celsius;

  testing::TestServices services;
  const fs::path root = services.home() / "thermal";
  fs::create_directories(root / "thermal_zone0");
  fs::create_directories(root / "thermal_zone1");
  fs::create_directories(root / "cooling_device0");
  // Zone files hold millidegrees, so 41000 is 41 °C (nominal) and 77500 is 77.5 °C (serious). The
  // state follows the hotter zone.
  std::ofstream(root / "thermal_zone0" / "temp") << "41000\n";
  std::ofstream(root / "thermal_zone1" / "temp") << "77500\n";
  // A 99 °C reading here would give critical, so the serious state below shows that only
  // thermal_zone directories are read.
  std::ofstream(root / "cooling_device0" / "temp") << "99000\n";  // not a zone
  auto monitor = std::make_shared<ThermalMonitor>(Services::current().notificationCenter(), Services::current().mainQueue());
  NoticeCounter notices(ThermalMonitor::didChangeNotification);
  monitor->startPolling(5s, root);
  services.advance(5s);
  EXPECT_EQ(monitor->thermalState(), ThermalState::serious);
  std::ofstream(root / "thermal_zone1" / "temp") << "90000\n";
  // Polls come every 5 s. Four seconds after the file changes is still before the next poll, so
  // the old state holds, and one more second reaches it.
  services.advance(4s);
  EXPECT_EQ(monitor->thermalState(), ThermalState::serious);
  services.advance(1s);
  EXPECT_EQ(monitor->thermalState(), ThermalState::critical);
  services.drainMainQueue();
  // There are two notices: nominal to serious, then serious to critical.
  EXPECT_EQ(notices.count, 2);
  monitor->pollZones(root / "missing");  // no zone: unchanged
  EXPECT_EQ(monitor->thermalState(), ThermalState::critical);
}

TEST(ThermalMonitorTest, EnvironmentSetsTheStateAndUnknownValuesWarn) {
  testing::TestServices services;
  {
    ScopedEnvironment thermal("QUELLORA_THERMAL", "serious");
    // The monitor is made at this first access, after the variable is set, so it starts serious.
    EXPECT_EQ(Services::current().thermalMonitor()->thermalState(), ThermalState::serious);
  }
  testing::LogCapture logs;
  ScopedEnvironment thermal("QUELLORA_THERMAL", "lukewarm");
  // Clearing the monitor makes the next access build a new one from "lukewarm". That unknown value
  // falls back to nominal and logs one device warning naming it.
  Services::current().setThermalMonitor(nullptr);
  EXPECT_EQ(Services::current().thermalMonitor()->thermalState(), ThermalState::nominal);
  ASSERT_EQ(logs.messages("device").size(), 1u);
  EXPECT_NE(logs.messages("device")[0].find("lukewarm"), std::string::npos);
}

TEST(CameraAuthorizationTest, EnvironmentDecidesAccess) {
  testing::TestServices services;
  struct Case {
    const char* value;
    camera::AuthorizationStatus status;
    bool warns;
  };
  const std::vector<Case> cases = {{"granted", camera::AuthorizationStatus::authorized, false},
                                   {"denied", camera::AuthorizationStatus::denied, false},
                                   {"prompt", camera::AuthorizationStatus::notDetermined, false},
                                   {"maybe", camera::AuthorizationStatus::authorized, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    testing::LogCapture logs;
    ScopedEnvironment access("QUELLORA_CAMERA_ACCESS", c.value);
    // Clearing the installed authorization makes the next access read the variable of this case.
    Services::current().setCameraAuthorization(nullptr);
    EXPECT_EQ(Services::current().cameraAuthorization()->status(), c.status);
    EXPECT_EQ(logs.messages("camera").size(), c.warns ? 1u : 0u);
  }
}

TEST(CameraAuthorizationTest, PromptAnswersOnAWorkerAndDeniedAccessRefusesInputs) {
  testing::TestServices services;
  auto worker = ConcurrentQueue::create("worker", Services::current().clock(), 1);
  auto authorization = std::make_shared<camera::CameraAuthorization>(camera::AuthorizationStatus::notDetermined, worker);
  authorization->setPromptAnswer(false);
  std::promise<std::pair<bool, bool>> answered;
  // The answer arrives on the worker, not the main queue, so the test waits on a promise. A
  // refused prompt also leaves the status denied.
  authorization->requestAccess([&](bool granted) { answered.set_value({granted, worker->isCurrent()}); });
  const auto [granted, onWorker] = answered.get_future().get();
  EXPECT_FALSE(granted);
  EXPECT_TRUE(onWorker);
  EXPECT_EQ(authorization->status(), camera::AuthorizationStatus::denied);

  Services::current().setCameraAuthorization(authorization);
  const auto device = Services::current().camera()->defaultDevice(camera::DeviceType::builtInWideAngleCamera,
                                                                   camera::Position::back);
  ASSERT_TRUE(device);
  // DeviceInput::create checks the installed authorization's current status. Denied throws, and
  // setting authorized on the same object then admits the same device.
  EXPECT_THROW(camera::DeviceInput::create(device), camera::CameraError);
  authorization->setStatus(camera::AuthorizationStatus::authorized);
  EXPECT_NO_THROW(camera::DeviceInput::create(device));
}

TEST(DeviceInfoTest, ModelOverrideReachesTheMachineIdentifier) {
  testing::TestServices services;
  {
    ScopedEnvironment model("QUELLORA_DEVICE_MODEL", "iPhone13,2");
    EXPECT_EQ(DeviceInfo::fromSystem(services.home()).machineIdentifier, "iPhone13,2");
  }
  // Read with no override, as the value a rejected override must leave in place.
  const std::string uname = DeviceInfo::fromSystem(services.home()).machineIdentifier;
  testing::LogCapture logs;
  // A rejected override keeps the identifier read from the system and logs one device warning.
  ScopedEnvironment model("QUELLORA_DEVICE_MODEL", "iPhone; rm -rf /");
  EXPECT_EQ(DeviceInfo::fromSystem(services.home()).machineIdentifier, uname);
  EXPECT_EQ(logs.messages("device").size(), 1u);
}

TEST(DeviceInfoTest, TheModelIsTheProductFamilyElseLinux) {
  testing::TestServices services;
  const auto file = services.home() / "product_family";
  EXPECT_EQ(DeviceInfo::modelFamily(file), "Linux");  // no such file
  // modelFamily keeps the first line with its surrounding whitespace trimmed, so "  Precision
  // \r\n…" gives Precision. A missing, empty or blank file gives Linux.
  for (const auto& [written, model] : std::vector<std::pair<std::string, std::string>>{
           {"ThinkPad X1 Carbon Gen 9\n", "ThinkPad X1 Carbon Gen 9"},
           {"  Precision \r\nsecond line\n", "Precision"},
           {" \t\n", "Linux"},
           {"", "Linux"}}) {
    std::ofstream(file) << written;
    EXPECT_EQ(DeviceInfo::modelFamily(file), model) << written;
  }
  EXPECT_FALSE(DeviceInfo::fromSystem(services.home()).model.empty());
}

TEST(DeviceOrientationTest, ChangesPostOnTheMainQueue) {
  testing::TestServices services;
  auto orientation = Services::current().deviceOrientation();
  NoticeCounter notices(DeviceOrientationProvider::didChangeNotification);
  EXPECT_EQ(orientation->orientation(), DeviceOrientation::portrait);
  orientation->setOrientation(DeviceOrientation::landscapeLeft);
  // Setting the same orientation again is no change, so only one notice arrives.
  orientation->setOrientation(DeviceOrientation::landscapeLeft);
  services.drainMainQueue();
  EXPECT_EQ(notices.count, 1);
  EXPECT_TRUE(notices.onMain);
  EXPECT_EQ(orientation->orientation(), DeviceOrientation::landscapeLeft);
}

TEST(SystemSoundsTest, VibrationIsRecorded) {
  testing::TestServices services;
  Services::current().systemSounds()->play(SystemSounds::vibrate);
  // played lists each sound played, in order.
  EXPECT_EQ(Services::current().systemSounds()->played(), std::vector<uint32_t>{4095});
}

TEST(CameraServicesTest, DefaultCameraIsTheCatalogueInLenientModeAndTestsCanInstallTheirOwn) {
  testing::TestServices services;
  {
    testing::LogCapture logs;
    // An unknown mode logs one camera warning and falls back to lenient, and the default catalogue
    // still offers back-triple.
    ScopedEnvironment mode("QUELLORA_CAMERA_MODE", "picky");
    auto camera = Services::current().camera();
    EXPECT_EQ(camera->environment().mode, camera::UsageMode::lenient);
    EXPECT_FALSE(camera->environment().deliveryThread) << "a manual clock: frames by pump()";
    EXPECT_TRUE(camera->device("back-triple"));
    EXPECT_EQ(logs.messages("camera").size(), 1u);
  }
  // Builds a one-device catalogue from JSON with the default system's environment. Once installed,
  // it is what later Services::current() camera calls return.
  auto own = std::make_shared<camera::CameraSystem>(Services::current().camera()->environment(),
                                                    camera::DeviceCatalogue::fromJson(nlohmann::json::parse(R"({"devices": [
      {"uniqueID": "only", "deviceType": "builtInWideAngleCamera", "position": "front", "localizedName": "Only",
       "formats": [{"width": 64, "height": 48, "frameRateRanges": [[15, 30]], "colorSpaces": ["sRGB"],
                    "videoMaxZoomFactor": 2, "minISO": 50, "maxISO": 800, "videoHDRSupported": false}],
       "activeFormat": 0, "focusModes": [], "focusPointOfInterestSupported": false, "exposureModes": [],
       "exposurePointOfInterestSupported": false, "exposureTargetBiasRange": [0, 0], "whiteBalanceModes": [],
       "hasTorch": false, "iso": 100, "metadataObjectTypes": [], "presets": ["high"],
       "contentAwareDistortionCorrection": false}]})")));
  Services::current().setCamera(own);
  EXPECT_EQ(Services::current().camera()->devices().size(), 1u);
  const auto only = Services::current().camera()->device("only");
  // The scripted ISO is what ISO reports, while the active format keeps its own range of 50 to
  // 800.
  only->scriptISO(640);
  EXPECT_EQ(only->ISO(), 640) << "ISO is scriptable for low-light tests";
  EXPECT_EQ(only->activeFormat().maxISO, 800);
}

}  // namespace
}  // namespace Quellora::platform
