#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quellora::platform {

class Bundle;
class Clock;
class DispatchQueue;
class FileLocations;
class HTTPSession;
class KeychainStore;
class NotificationCenter;
class RunLoopQueue;
class UserDefaults;
class ThermalMonitor;
class DeviceOrientationProvider;
class SystemSounds;
class IdleTimer;
struct DeviceInfo;

namespace vision {
class VisionBackend;
}  // namespace vision

namespace camera {
class CameraSystem;
class CameraAuthorization;
}  // namespace camera
namespace ar {
class FaceTrackingSession;
}
namespace auth {
class BiometricPolicy;
}
namespace nfc {
class NfcAvailability;
}

// The platform instances the kit uses. Each is made from the environment on
// first use unless one was installed; tests install their own and reset().
class Services {
 public:
  // The identifier in the kit bundle's Info.json, which tells it from any other folder.
  static constexpr const char* kitBundleIdentifier = "com.quellora.sdk";

  static Services& current();

  std::shared_ptr<Clock> clock();
  std::shared_ptr<RunLoopQueue> mainQueue();
  std::shared_ptr<DispatchQueue> globalQueue();
  std::shared_ptr<NotificationCenter> notificationCenter();
  std::shared_ptr<UserDefaults> userDefaults();
  std::shared_ptr<const FileLocations> files();
  std::shared_ptr<const DeviceInfo> device();
  std::shared_ptr<KeychainStore> keychain();
  // The kit's resources: $QUELLORA_RESOURCES, else the installed bundle (share/quellora
  // beside the shared library, or where a static kit was installed to).
  std::shared_ptr<const Bundle> kitBundle();
  // One line saying that the kit bundle's folder is missing or is not the kit's bundle
  // (its Info.json names the kit), when so, and which setting named the folder.
  std::optional<std::string> kitResourcesMissing();
  // The host's resources: the folder of the program's file.
  std::shared_ptr<const Bundle> mainBundle();
  // The main bundle's folder for the program's file `program`; without one (no /proc),
  // a path under which nothing lies, never the working folder.
  static std::filesystem::path mainBundleFolder(const std::optional<std::filesystem::path>& program);
  // The shared HTTP session: system trust store, no client identity.
  std::shared_ptr<HTTPSession> httpSession();
  // The cameras: the simulated devices of the kit resources' camera-catalogue.json unless
  // the environment says otherwise (see CameraSystem::fromEnvironment); lenient use.
  std::shared_ptr<camera::CameraSystem> camera();
  std::shared_ptr<camera::CameraAuthorization> cameraAuthorization();
  std::shared_ptr<ThermalMonitor> thermalMonitor();
  std::shared_ptr<DeviceOrientationProvider> deviceOrientation();
  std::shared_ptr<SystemSounds> systemSounds();
  // Face tracking: scripted (see ar::faceTrackingFromEnvironment; the default script is the
  // kit resources' face-tracking-script.jsonl), else unsupported.
  std::shared_ptr<ar::FaceTrackingSession> faceTracking();
  // Biometrics: unavailable unless a test installs its own.
  std::shared_ptr<auth::BiometricPolicy> biometrics();
  // Chip reading as QUELLORA_NFC chooses (see nfc::NfcAvailability::fromEnvironment).
  std::shared_ptr<nfc::NfcAvailability> nfcAvailability();
  // The picture analyses: the installed backend, else one made by `makeDefault`
  // and kept (this library does not link the analyses; vision::currentVision()
  // supplies the real one).
  std::shared_ptr<vision::VisionBackend> vision(const std::function<std::shared_ptr<vision::VisionBackend>()>& makeDefault);
  std::shared_ptr<IdleTimer> idleTimer();

  void setClock(std::shared_ptr<Clock> clock);
  void setMainQueue(std::shared_ptr<RunLoopQueue> queue);
  void setGlobalQueue(std::shared_ptr<DispatchQueue> queue);
  void setNotificationCenter(std::shared_ptr<NotificationCenter> center);
  void setUserDefaults(std::shared_ptr<UserDefaults> defaults);
  void setFiles(std::shared_ptr<const FileLocations> files);
  void setDevice(std::shared_ptr<const DeviceInfo> device);
  void setKeychain(std::shared_ptr<KeychainStore> keychain);
  void setKitBundle(std::shared_ptr<const Bundle> bundle);
  void setMainBundle(std::shared_ptr<const Bundle> bundle);
  void setHTTPSession(std::shared_ptr<HTTPSession> session);
  void setCamera(std::shared_ptr<camera::CameraSystem> camera);
  void setCameraAuthorization(std::shared_ptr<camera::CameraAuthorization> authorization);
  void setThermalMonitor(std::shared_ptr<ThermalMonitor> monitor);
  void setDeviceOrientation(std::shared_ptr<DeviceOrientationProvider> orientation);
  void setSystemSounds(std::shared_ptr<SystemSounds> sounds);
  void setFaceTracking(std::shared_ptr<ar::FaceTrackingSession> session);
  void setBiometrics(std::shared_ptr<auth::BiometricPolicy> biometrics);
  void setNfcAvailability(std::shared_ptr<nfc::NfcAvailability> availability);
  void setVision(std::shared_ptr<vision::VisionBackend> vision);
  void setIdleTimer(std::shared_ptr<IdleTimer> timer);

  // Forgets every installed instance; defaults are made again on next use.
  void reset();

 private:
  Services() = default;

  template <class T>
  std::shared_ptr<T> get(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>()>& make);
  template <class T>
  void put(std::shared_ptr<T>& slot, std::shared_ptr<T> value);

  std::recursive_mutex mutex_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<RunLoopQueue> mainQueue_;
  std::shared_ptr<DispatchQueue> globalQueue_;
  std::shared_ptr<NotificationCenter> notificationCenter_;
  std::shared_ptr<UserDefaults> userDefaults_;
  std::shared_ptr<const FileLocations> files_;
  std::shared_ptr<const DeviceInfo> device_;
  std::shared_ptr<KeychainStore> keychain_;
  std::shared_ptr<const Bundle> kitBundle_;
  std::shared_ptr<const Bundle> mainBundle_;
  std::shared_ptr<HTTPSession> httpSession_;
  std::shared_ptr<camera::CameraSystem> camera_;
  std::shared_ptr<camera::CameraAuthorization> cameraAuthorization_;
  std::shared_ptr<ThermalMonitor> thermalMonitor_;
  std::shared_ptr<DeviceOrientationProvider> deviceOrientation_;
  std::shared_ptr<SystemSounds> systemSounds_;
  std::shared_ptr<ar::FaceTrackingSession> faceTracking_;
  std::shared_ptr<auth::BiometricPolicy> biometrics_;
  std::shared_ptr<nfc::NfcAvailability> nfcAvailability_;
  std::shared_ptr<vision::VisionBackend> vision_;
  std::shared_ptr<IdleTimer> idleTimer_;
};

}  // namespace Quellora::platform
