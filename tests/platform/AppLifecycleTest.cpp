/*
 * Checks that lifecycle notices reach observers through the notification center of the current
 * services, and that the idle timer keeps its disabled flag until it is replaced. Each test first
 * creates TestServices, which Services::current() then returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AppLifecycle.h"
#include "platform/Services.h"
#include "platform/device/IdleTimer.h"
#include "platform/foundation/NotificationCenter.h"
#include "testing/support/TestServices.h"

using namespace Quellora::platform;

TEST(AppLifecycle, NoticesGoThroughTheNotificationCenter) {
  Quellora::testing::TestServices services;
  std::vector<std::string> seen;
  auto subscription =
      Services::current().notificationCenter()->addObserver("", [&](const Notification& n) { seen.push_back(n.name); });
  AppLifecycle::postWillResignActive();
  AppLifecycle::postDidBecomeActive();
  EXPECT_EQ(seen, (std::vector<std::string>{"UIApplicationWillResignActiveNotification",
                                             "UIApplicationDidBecomeActiveNotification"}));
}

TEST(IdleTimer, RecordsTheDisabledFlag) {
  Quellora::testing::TestServices services;
  EXPECT_FALSE(Services::current().idleTimer()->isDisabled());
  Services::current().idleTimer()->setDisabled(true);
  EXPECT_TRUE(Services::current().idleTimer()->isDisabled());
  Services::current().setIdleTimer(nullptr);  // a fresh one is made on next use
  EXPECT_FALSE(Services::current().idleTimer()->isDisabled());
}
