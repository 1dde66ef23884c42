/*
 * Tests the limits an HTTPSession enforces: how many redirects it follows, that it refuses
 * redirects into clear text, and the largest response body it accepts. Requests go either to a
 * ReferenceService over https, with a scripted answer per path, or to a RawLoopbackServer that
 * replays fixed bytes over http and counts connections. The failure helper turns an HTTPError into
 * its kind, so a test can check both that a request failed and why.
 */
#include <gtest/gtest.h>

#include "platform/net/HTTPError.h"
#include "platform/net/HTTPSession.h"
#include "testing/reference_service/RawLoopbackServer.h"
#include "testing/reference_service/ReferenceService.h"
#include "testing/reference_service/TestPKI.h"

namespace Quellora::platform {
namespace {

using testing::RawLoopbackServer;
using testing::ReferenceService;
using testing::ScriptedAnswer;
using testing::TestPKI;
using Kind = HTTPError::Kind;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// With trustHook false the session has no trust hook; such sessions are used for the http targets
// below, because a session with a hook sends only over https.
std::shared_ptr<HTTPSession> session(long redirects, std::optional<size_t> maximumBody, bool trustHook = true) {
  HTTPSessionConfiguration configuration;
  if (trustHook) configuration.serverTrust = [](const ServerTrust&) { return true; };
  configuration.maximumRedirects = redirects;
  configuration.maximumBodyBytes = maximumBody;
  return HTTPSession::create(std::move(configuration));
}

HTTPRequest get(const std::string& url) { return HTTPRequest{"GET", url, {}, {}, {}}; }

// Returns the kind of the HTTPError the send throws, or nothing when the send succeeds; any other
// exception escapes to the test.
std::optional<Kind> failure(HTTPSession& onSession, const std::string& url) {
  try {
    onSession.send(get(url));
  } catch (const HTTPError& error) {
    return error.kind();
  }
  return std::nullopt;
}

class HTTPSessionLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { service_.start(); }
  TestPKI pki_;
  // Declared after pki_, so that pki_ already exists when the service is built from it.
  ReferenceService service_{pki_};
};

TEST_F(HTTPSessionLimitsTest, RedirectsAreFollowedOnlyWhenAllowedAndOnlyToHttps) {
  service_.script("final", ScriptedAnswer::bytes(200, bytesOf("picture"), "image/png"));
  service_.script("moved", ScriptedAnswer::redirect(service_.url("final")));
  // A path that redirects to itself, so following it never ends on its own.
  service_.script("loop", ScriptedAnswer::redirect(service_.url("loop")));

  // With zero allowed redirects, the 302 comes back as the answer instead of being followed.
  const auto unchanged = session(0, std::nullopt)->send(get(service_.url("moved")));
  EXPECT_EQ(unchanged.status, 302);  // the default follows nothing

  const auto followed = session(5, std::nullopt)->send(get(service_.url("moved")));
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(std::string(followed.body.begin(), followed.body.end()), "picture");
  // The response url is the final location, not the one first requested.
  EXPECT_EQ(followed.url, service_.url("final"));

  // Two allowed redirects run out on the loop; only the fact of a failure is checked, not its
  // kind.
  EXPECT_TRUE(failure(*session(2, std::nullopt), service_.url("loop")));

  // Down to clear text: refused before any connection to the http target, from https or http.
  RawLoopbackServer clearText(bytesOf("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
  service_.script("downgrade", ScriptedAnswer::redirect(clearText.url("http", "x")));
  // A redirect from https to http fails as an invalid URL.
  EXPECT_EQ(failure(*session(5, std::nullopt), service_.url("downgrade")), Kind::invalidURL);
  RawLoopbackServer httpOrigin(bytesOf("HTTP/1.1 302 Found\r\nLocation: " + clearText.url("http", "x") +
                                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(failure(*session(5, std::nullopt, false), httpOrigin.url("http", "start")), Kind::invalidURL);
  // Exactly one connection, to the http origin: the session read its redirect and refused the http
  // target without connecting to it.
  EXPECT_EQ(httpOrigin.connections(), 1u);
  EXPECT_EQ(clearText.connections(), 0u);
}

TEST_F(HTTPSessionLimitsTest, BodiesPastTheLimitFailWithOrWithoutALength) {
  service_.script("exact", ScriptedAnswer::bytes(200, Bytes(1000, 7), "application/octet-stream"));
  service_.script("over", ScriptedAnswer::bytes(200, Bytes(1001, 7), "application/octet-stream"));
  const auto capped = session(0, 1000);
  // A 1000-byte body under a limit of 1000 passes, so the limit is inclusive, and 1001 bytes is
  // too large.
  EXPECT_EQ(capped->send(get(service_.url("exact"))).body.size(), 1000u);
  EXPECT_EQ(failure(*capped, service_.url("over")), Kind::responseTooLarge);
  // Without a limit, the same 1001-byte body is fine.
  EXPECT_FALSE(failure(*session(0, std::nullopt), service_.url("over")));

  // No Content-Length: the body is cut off as it arrives.
  RawLoopbackServer unannounced(bytesOf("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'x')));
  // Without Content-Length, the 5000 bytes run until the connection closes, so the session must
  // stop at the limit while still reading.
  EXPECT_EQ(failure(*session(0, 1000, false), unannounced.url("http", "big")), Kind::responseTooLarge);
}

}  // namespace
}  // namespace Quellora::platform
