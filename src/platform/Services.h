#pragma once

#include <functional>
#include <memory>
#include <mutex>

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
struct DeviceInfo;

// The platform instances the kit uses. Each is made from the environment on
// first use unless one was installed; tests install their own and reset().
class Services {
 public:
  static Services& current();

  std::shared_ptr<Clock> clock();
  std::shared_ptr<RunLoopQueue> mainQueue();
  std::shared_ptr<DispatchQueue> globalQueue();
  std::shared_ptr<NotificationCenter> notificationCenter();
  std::shared_ptr<UserDefaults> userDefaults();
  std::shared_ptr<const FileLocations> files();
  std::shared_ptr<const DeviceInfo> device();
  std::shared_ptr<KeychainStore> keychain();
  std::shared_ptr<const Bundle> kitBundle();
  std::shared_ptr<const Bundle> mainBundle();
  // The shared HTTP session: system trust store, no client identity.
  std::shared_ptr<HTTPSession> httpSession();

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
};

}  // namespace Quellora::platform
