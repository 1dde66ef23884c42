#pragma once

namespace Quellora::platform {

// The application's activity notices, posted through the services'
// NotificationCenter by the host (or a test) when the app loses or regains the foreground.
struct AppLifecycle {
  static constexpr const char* willResignActive = "UIApplicationWillResignActiveNotification";
  static constexpr const char* didBecomeActive = "UIApplicationDidBecomeActiveNotification";

  static void postWillResignActive();
  static void postDidBecomeActive();
};

}  // namespace Quellora::platform
