/*
 * Implements the enrolment fixture's helpers over the reference service and the platform services.
 * The constructor starts the pinned service with a server certificate issued by the fixture's pki
 * and that pki's root. It then has the service serve the kit's functions with the same pki. The
 * lookups read state the kit left behind: requests the service recorded, keychain items under the
 * sandbox environment's tag and label, data in the legacy keychain service, and captured log
 * messages.
 */
#include "tests/service/EnrolmentFixture.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/Services.h"
#include "platform/keychain/KeychainStore.h"
#include "service/CertificateKeychainItems.h"
#include "service/KeychainHelper.h"

namespace Quellora::testing {

namespace {
// Takes the query by value so that widening the limit to all matches leaves the caller's query
// untouched; the matches come from whichever keychain the current services hold.
std::vector<platform::KeychainItem> findAll(platform::KeychainQuery query) {
  query.limit = platform::KeychainMatchLimit::all;
  std::vector<platform::KeychainItem> found;
  platform::Services::current().keychain()->find(query, found);
  return found;
}

CertificateKeychainItems sandboxItems() { return CertificateKeychainItems::forEnvironment(Environment::sandbox); }
}  // namespace

EnrolmentFixture::EnrolmentFixture() {
  startService({pki.issueServerCertificate(), {pki.rootCertificate()}});
  service->serveKitFunctions(pki);
}

platform::ManualClock& EnrolmentFixture::clock() const {
  // Casts the current services' clock to ManualClock so tests can advance it and count its pending
  // timers.
  return *std::dynamic_pointer_cast<platform::ManualClock>(platform::Services::current().clock());
}

// Polls once a millisecond of real time, for at most 20 seconds, until the manual clock has a
// pending timer. It returns false on expiry so a caller can fail an assertion instead of hanging.
bool EnrolmentFixture::waitForClockWait() const {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (clock().pendingTimers() == 0) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<ReceivedRequest> EnrolmentFixture::requestsTo(const std::string& path) const {
  std::vector<ReceivedRequest> found;
  for (const auto& request : service->receivedRequests()) {
    // Paths are given without the leading slash. For example, "auth/api/auth" matches a recorded
    // "/auth/api/auth"; the query string is not part of the compared path.
    if (request.path == "/" + path) found.push_back(request);
  }
  return found;
}

std::vector<platform::KeychainItem> EnrolmentFixture::storedKeys() const {
  platform::KeychainQuery query;
  // Keys are found by the sandbox private-key tag as application-tag bytes; certificates below are
  // found by the sandbox label.
  query.itemClass = platform::KeychainItemClass::key;
  const std::string tag = sandboxItems().privateKeyTag;
  query.match.applicationTag = Bytes(tag.begin(), tag.end());
  return findAll(query);
}

std::vector<platform::KeychainItem> EnrolmentFixture::storedCertificateItems() const {
  platform::KeychainQuery query;
  query.itemClass = platform::KeychainItemClass::certificate;
  const std::string label = sandboxItems().label;
  query.match.label = Bytes(label.begin(), label.end());
  return findAll(query);
}

std::optional<Bytes> EnrolmentFixture::storedCertificateBytes() const {
  // Reads the certificate from the legacy keychain service under the sandbox certificate account.
  return KeychainHelper(std::string(KeychainHelper::legacyService)).getData(sandboxItems().certificateAccount);
}

size_t EnrolmentFixture::countLogged(const std::string& message) {
  const auto messages = logMessages();
  // Only whole-message matches are counted, not messages that merely contain the text.
  return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
}

}  // namespace Quellora::testing
