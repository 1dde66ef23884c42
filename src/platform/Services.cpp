/*
 * Holds the process-wide platform services in slots that are filled on first use, all behind one
 * mutex. Each getter builds its default on first use and then returns that same object; each
 * setter replaces a slot, and reset clears them all so the next getter builds anew. Defaults are
 * built from other getters (the queues from clock(), the camera from the queues, notification
 * center and authorization), so a replacement set before first use flows into them, while objects
 * already built keep what they were given. The kit's resource folder comes from QUELLORA_RESOURCES
 * or the install layout, and kitResourcesMissing turns a bad folder into a message.
 */
#include "platform/Services.h"

#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/Task.h"
#include "platform/ar/FaceTrackingEnvironment.h"
#include "platform/ar/FaceTrackingSession.h"
#include "platform/auth/UnavailableBiometricPolicy.h"
#include "platform/camera/CameraAuthorization.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraSystem.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/DeviceOrientationProvider.h"
#include "platform/device/IdleTimer.h"
#include "platform/device/SystemSounds.h"
#include "platform/device/ThermalMonitor.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/InstallLayout.h"
#include "platform/foundation/KitLibraryFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemClock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/net/HTTPSession.h"
#include "platform/nfc/NfcAvailability.h"
#include "platform/vision/VisionBackend.h"

namespace Quellora::platform {

namespace fs = std::filesystem;

namespace {
// The installed kit's resource folder: beside the shared library that holds this code,
// else (a static kit linked into a program, a library outside its install layout) the
// folder it was set to install to. Whether it is there is told by kitResourcesMissing().
fs::path installedResourceFolder() {
  // Used only when the running library file is known and the install layout maps it to a resources
  // folder.
  if (const auto library = kitLibraryFile()) {
    const InstallLayout layout{QUELLORA_INSTALL_LIBDIR, QUELLORA_INSTALL_RESOURCES};
    if (auto folder = layout.resourcesFor(*library)) return *folder;
  }
  // Fallback: the absolute resources folder given by the build setting.
  return QUELLORA_INSTALL_FULL_RESOURCES;
}

// $QUELLORA_RESOURCES, unless empty or the program runs setuid or setcap.
const char* namedResourceFolder() {
  const char* path = secure_getenv("QUELLORA_RESOURCES");
  // An empty value counts as unset.
  return path && *path ? path : nullptr;
}

// The kit's resources: $QUELLORA_RESOURCES, else the installed ones.
fs::path kitResourceFolder() {
  if (const char* path = namedResourceFolder()) return path;
  return installedResourceFolder();
}

// What is wrong with `bundle` as the kit's resources, if anything: a folder that is
// missing, or one that is not the kit's bundle (an empty folder, the prefix above it).
std::optional<std::string> kitBundleFault(const Bundle& bundle) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; either case counts
  // as missing.
  if (!fs::is_directory(bundle.bundlePath(), error)) return "is missing";
  // The bundle is recognized only by its CFBundleIdentifier matching kitBundleIdentifier.
  if (bundle.infoString("CFBundleIdentifier") != Services::kitBundleIdentifier) {
    return std::string("is not the kit's resource bundle (it has no Info.json naming ") + Services::kitBundleIdentifier + ")";
  }
  return std::nullopt;
}

// What to do about a faulty resource folder: which setting named it.
std::string kitBundleRemedy(const fs::path& folder) {
  // The variable is named as the cause only when the faulty folder is exactly the one it gives.
  if (const char* path = namedResourceFolder(); path && folder == path) {
    return "QUELLORA_RESOURCES names this folder: set it to the kit's share/quellora, or unset it to use the "
           "installed one";
  }
  return "install share/quellora with the library, or set QUELLORA_RESOURCES";
}
}  // namespace

// Built once on the first call, even when several first calls happen at the same time.
Services& Services::current() {
  static Services* services = new Services();  // lives to the end of the process
  return *services;
}

template <class T>
std::shared_ptr<T> Services::get(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>()>& make) {
  // make runs with the lock held, so two threads never both build one slot; if make throws, the
  // slot stays empty and the next call tries again.
  std::lock_guard lock(mutex_);
  if (!slot) slot = make();
  return slot;
}

template <class T>
void Services::put(std::shared_ptr<T>& slot, std::shared_ptr<T> value) {
  std::shared_ptr<T> previous;  // released outside the lock: a queue may join its threads
  {
    std::lock_guard lock(mutex_);
    previous = std::move(slot);
    slot = std::move(value);
  }
}

std::shared_ptr<Clock> Services::clock() {
  return get<Clock>(clock_, [] { return std::make_shared<SystemClock>(); });
}

std::shared_ptr<RunLoopQueue> Services::mainQueue() {
  // Uses clock() as it stands now; a later setClock does not reach a queue that is already built.
  return get<RunLoopQueue>(mainQueue_, [this] { return RunLoopQueue::create("main", clock()); });
}

std::shared_ptr<DispatchQueue> Services::globalQueue() {
  return get<DispatchQueue>(globalQueue_, [this] {
    // At least four threads: 8 hardware threads give 8, 2 give 4, and an unknown count (0) gives
    // 4.
    return ConcurrentQueue::create("global", clock(), std::max(4u, std::thread::hardware_concurrency()));
  });
}

std::shared_ptr<NotificationCenter> Services::notificationCenter() {
  return get<NotificationCenter>(notificationCenter_, [] { return std::make_shared<NotificationCenter>(); });
}

std::shared_ptr<UserDefaults> Services::userDefaults() {
  // files() is called first, so the home folder exists before the defaults file under it is used.
  return get<UserDefaults>(userDefaults_,
                           [this] { return std::make_shared<UserDefaults>(files()->home() / "UserDefaults.json"); });
}

std::shared_ptr<const FileLocations> Services::files() {
  return get<const FileLocations>(files_, [] {
    auto files = std::make_shared<FileLocations>(FileLocations::fromEnvironment());
    // The home folder is created once, when the locations are first built; the object is const
    // after that.
    files->makeHome();
    return std::shared_ptr<const FileLocations>(std::move(files));
  });
}

std::shared_ptr<const DeviceInfo> Services::device() {
  return get<const DeviceInfo>(device_,
                               [this] { return std::make_shared<const DeviceInfo>(DeviceInfo::fromSystem(files()->home())); });
}

std::shared_ptr<KeychainStore> Services::keychain() {
  // The default keychain lives in a Keychain folder under the same home.
  return get<KeychainStore>(keychain_, [this] { return KeychainStore::open(files()->home() / "Keychain"); });
}

std::shared_ptr<const Bundle> Services::kitBundle() {
  // The folder is chosen at the first call; a later change to QUELLORA_RESOURCES takes effect only
  // after setKitBundle or reset.
  return get<const Bundle>(kitBundle_, [] { return std::make_shared<const Bundle>(kitResourceFolder()); });
}

std::optional<std::string> Services::kitResourcesMissing() {
  // Checks whatever bundle kitBundle() holds, including one set by setKitBundle; nullopt means it
  // looks like the kit's bundle.
  const auto bundle = kitBundle();
  const auto fault = kitBundleFault(*bundle);
  if (!fault) return std::nullopt;
  const fs::path& folder = bundle->bundlePath();
  return "the kit's resource folder " + folder.string() + " " + *fault +
         ", so its texts and images cannot be shown (" + kitBundleRemedy(folder) + ")";
}

fs::path Services::mainBundleFolder(const std::optional<fs::path>& program) {
  // /dev/null is no folder: no path under it names a file, so such a bundle finds nothing.
  return program ? program->parent_path() : fs::path("/dev/null");
}

std::shared_ptr<const Bundle> Services::mainBundle() {
  return get<const Bundle>(mainBundle_,
                           [] { return std::make_shared<const Bundle>(mainBundleFolder(programFile())); });
}

std::shared_ptr<HTTPSession> Services::httpSession() {
  return get<HTTPSession>(httpSession_, [] { return HTTPSession::create(); });
}

std::shared_ptr<camera::CameraSystem> Services::camera() {
  return get<camera::CameraSystem>(camera_, [this] {
    // With a manual clock the caller delivers frames (CaptureSession::pump()).
    const bool manual = dynamic_cast<ManualClock*>(clock().get()) != nullptr;
    // Building the environment creates each service it names that is not yet set; the last field
    // is false only under a manual clock.
    camera::CameraEnvironment environment{clock(), mainQueue(), globalQueue(), notificationCenter(),
                                          cameraAuthorization(), camera::UsageMode::lenient, !manual};
    // Frames are worked on as tasks: an exit waits for the frame in hand and ends the session thread.
    environment.runFrameWork = Task::runHere;
    try {
      // The catalogue path uses kitResourceFolder() directly, not kitBundle(), so a replaced
      // bundle does not move it.
      return camera::CameraSystem::fromEnvironment(environment, kitResourceFolder() / "camera-catalogue.json");
    } catch (const camera::CatalogueError& error) {
      // The default catalogue is one of the kit's resources: say when those are at fault.
      if (const auto missing = kitResourcesMissing()) throw camera::CatalogueError(error.what() + ("; " + *missing));
      throw;
    }
  });
}

std::shared_ptr<camera::CameraAuthorization> Services::cameraAuthorization() {
  return get<camera::CameraAuthorization>(cameraAuthorization_,
                                          [this] { return camera::CameraAuthorization::fromEnvironment(globalQueue()); });
}

std::shared_ptr<ThermalMonitor> Services::thermalMonitor() {
  return get<ThermalMonitor>(thermalMonitor_,
                             [this] { return ThermalMonitor::fromEnvironment(notificationCenter(), mainQueue()); });
}

std::shared_ptr<DeviceOrientationProvider> Services::deviceOrientation() {
  return get<DeviceOrientationProvider>(deviceOrientation_, [this] {
    return std::make_shared<DeviceOrientationProvider>(notificationCenter(), mainQueue());
  });
}

std::shared_ptr<SystemSounds> Services::systemSounds() {
  return get<SystemSounds>(systemSounds_, [] { return std::make_shared<SystemSounds>(); });
}

std::shared_ptr<ar::FaceTrackingSession> Services::faceTracking() {
  return get<ar::FaceTrackingSession>(faceTracking_, [this] {
    // The script path, like the catalogue path, comes from kitResourceFolder().
    return ar::faceTrackingFromEnvironment(clock(), mainQueue(), kitResourceFolder() / "face-tracking-script.jsonl", [] {
      // Asks Services::current() at each check, so it follows a cameraAuthorization that was
      // replaced after the session was built.
      return Services::current().cameraAuthorization()->status() == camera::AuthorizationStatus::authorized;
    });
  });
}

std::shared_ptr<auth::BiometricPolicy> Services::biometrics() {
  return get<auth::BiometricPolicy>(biometrics_,
                                    [this] { return std::make_shared<auth::UnavailableBiometricPolicy>(globalQueue()); });
}

std::shared_ptr<nfc::NfcAvailability> Services::nfcAvailability() {
  return get<nfc::NfcAvailability>(nfcAvailability_, [] { return nfc::NfcAvailability::fromEnvironment(); });
}

// Each setter hands the old object to put, which releases it outside the lock.
void Services::setClock(std::shared_ptr<Clock> clock) { put(clock_, std::move(clock)); }
void Services::setMainQueue(std::shared_ptr<RunLoopQueue> queue) { put(mainQueue_, std::move(queue)); }
void Services::setGlobalQueue(std::shared_ptr<DispatchQueue> queue) { put(globalQueue_, std::move(queue)); }
void Services::setNotificationCenter(std::shared_ptr<NotificationCenter> center) {
  put(notificationCenter_, std::move(center));
}
void Services::setUserDefaults(std::shared_ptr<UserDefaults> defaults) { put(userDefaults_, std::move(defaults)); }
void Services::setFiles(std::shared_ptr<const FileLocations> files) { put(files_, std::move(files)); }
void Services::setDevice(std::shared_ptr<const DeviceInfo> device) { put(device_, std::move(device)); }
void Services::setKeychain(std::shared_ptr<KeychainStore> keychain) { put(keychain_, std::move(keychain)); }
void Services::setKitBundle(std::shared_ptr<const Bundle> bundle) { put(kitBundle_, std::move(bundle)); }
void Services::setMainBundle(std::shared_ptr<const Bundle> bundle) { put(mainBundle_, std::move(bundle)); }

void Services::setHTTPSession(std::shared_ptr<HTTPSession> session) { put(httpSession_, std::move(session)); }

void Services::setCamera(std::shared_ptr<camera::CameraSystem> camera) { put(camera_, std::move(camera)); }
void Services::setCameraAuthorization(std::shared_ptr<camera::CameraAuthorization> authorization) {
  put(cameraAuthorization_, std::move(authorization));
}
void Services::setThermalMonitor(std::shared_ptr<ThermalMonitor> monitor) { put(thermalMonitor_, std::move(monitor)); }
void Services::setDeviceOrientation(std::shared_ptr<DeviceOrientationProvider> orientation) {
  put(deviceOrientation_, std::move(orientation));
}
void Services::setSystemSounds(std::shared_ptr<SystemSounds> sounds) { put(systemSounds_, std::move(sounds)); }

void Services::setFaceTracking(std::shared_ptr<ar::FaceTrackingSession> session) {
  put(faceTracking_, std::move(session));
}
void Services::setBiometrics(std::shared_ptr<auth::BiometricPolicy> biometrics) {
  put(biometrics_, std::move(biometrics));
}
void Services::setNfcAvailability(std::shared_ptr<nfc::NfcAvailability> availability) {
  put(nfcAvailability_, std::move(availability));
}

std::shared_ptr<vision::VisionBackend> Services::vision(
    const std::function<std::shared_ptr<vision::VisionBackend>()>& makeDefault) {
  // There is no built-in default: the caller's makeDefault runs only while the slot is empty, and
  // the makers of later callers are ignored.
  return get<vision::VisionBackend>(vision_, makeDefault);
}
// Clearing with nullptr lets the next vision() call build from its caller's makeDefault.
void Services::setVision(std::shared_ptr<vision::VisionBackend> vision) { put(vision_, std::move(vision)); }
std::shared_ptr<IdleTimer> Services::idleTimer() {
  return get<IdleTimer>(idleTimer_, [] { return std::make_shared<IdleTimer>(); });
}

void Services::setIdleTimer(std::shared_ptr<IdleTimer> timer) { put(idleTimer_, std::move(timer)); }

void Services::reset() {
  // Clears every slot this file fills; the services built on the queues, clock and notification
  // center go first, and each object lives on while anything else still holds it.
  setFaceTracking(nullptr);
  setBiometrics(nullptr);
  setNfcAvailability(nullptr);
  setVision(nullptr);
  setCamera(nullptr);
  setCameraAuthorization(nullptr);
  setThermalMonitor(nullptr);
  setDeviceOrientation(nullptr);
  setSystemSounds(nullptr);
  setIdleTimer(nullptr);
  setGlobalQueue(nullptr);
  setMainQueue(nullptr);
  setClock(nullptr);
  setNotificationCenter(nullptr);
  setUserDefaults(nullptr);
  setFiles(nullptr);
  setDevice(nullptr);
  setKeychain(nullptr);
  setKitBundle(nullptr);
  setMainBundle(nullptr);
  setHTTPSession(nullptr);
}

}  // namespace Quellora::platform
