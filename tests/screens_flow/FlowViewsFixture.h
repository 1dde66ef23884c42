/*
 * A base fixture for flow-screen tests. It resets the facade and installs an empty in-memory
 * keychain before each test, and resets the facade again after. `configure` passes fixed URL
 * templates, domains and numbers, with only the environment and the id flag left to the test. The
 * stored id lives under a key built from a fixed prefix and the environment's raw value, so each
 * environment keeps its own id.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Services.h"
#include "platform/keychain/KeychainStore.h"
#include "platform/ui/ScreenHost.h"
#include "platform/ui/Views.h"
#include "quellora/Environment.h"
#include "quellora/QuelloraSDK.h"
#include "service/KeychainHelper.h"
#include "testing/support/TestServices.h"

namespace Quellora::test {

// Test services with an in-memory keychain and an unconfigured facade.
class FlowViewsTest : public ::testing::Test {
 protected:
  FlowViewsTest() {
    QuelloraSDK::resetForTesting();
    platform::Services::current().setKeychain(platform::KeychainStore::inMemory());
  }
  ~FlowViewsTest() override { QuelloraSDK::resetForTesting(); }

  static void configure(Environment environment, bool includeOktaID) {
    QuelloraSDK::shared().configure(environment, "https://mobile.#env#.#domain#", "example.test",
                                    "https://registration.#env#.#domain#", "example.test", 7, 9, includeOktaID);
  }
  static void storeOktaID(const std::string& value, Environment environment) {
    // The key depends on the environment, so an id stored for sandbox cannot be read back under
    // QA.
    KeychainHelper::standard().set(value, "oktaUserId_" + std::string(rawValue(environment)));
  }
  static std::optional<std::string> storedOktaID(Environment environment) {
    return KeychainHelper::standard().getString("oktaUserId_" + std::string(rawValue(environment)));
  }
  // A keychain whose every read and write fails (a host key of the wrong size).
  void breakKeychain() {
    // The store is opened in a folder under the test home with a 5-byte key, which makes every
    // read and write fail.
    platform::Services::current().setKeychain(platform::KeychainStore::open(services.home() / "Broken", Bytes(5, 1)));
  }

  static size_t count(const platform::ui::ScreenHost& host, const platform::ui::Query& query) {
    return host.find(query).count();
  }
  static void tap(platform::ui::ScreenHost& host, const platform::ui::Query& query) {
    // This fails the calling test when the tap is not handled.
    ASSERT_TRUE(host.tap(host.find(query).one()).handled);
  }

  testing::TestServices services;
};

}  // namespace Quellora::test
