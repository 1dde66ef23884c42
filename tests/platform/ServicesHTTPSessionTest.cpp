/*
 * Checks that Services hands out one shared HTTP session whose configuration has neither a
 * server-trust hook nor a client identity, that setHTTPSession replaces it, and that reset drops
 * the replacement.
 */
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/net/HTTPSession.h"

namespace Quellora::platform {
namespace {

TEST(ServicesHTTPSession, DefaultUsesTheSystemStoreAndCanBeReplacedUntilReset) {
  auto& services = Services::current();
  services.reset();
  auto shared = services.httpSession();
  ASSERT_TRUE(shared);
  EXPECT_EQ(services.httpSession(), shared);
  EXPECT_FALSE(shared->configuration().serverTrust);
  EXPECT_FALSE(shared->configuration().clientIdentity);

  HTTPSessionConfiguration trusting;
  trusting.serverTrust = [](const ServerTrust&) { return true; };
  auto installed = HTTPSession::create(trusting);
  services.setHTTPSession(installed);
  EXPECT_EQ(services.httpSession(), installed);

  services.reset();
  EXPECT_NE(services.httpSession(), installed);
  // The closing reset keeps the trusting session from reaching later tests, since
  // Services::current() is shared by the whole process.
  services.reset();
}

}  // namespace
}  // namespace Quellora::platform
