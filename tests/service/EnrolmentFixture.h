#pragma once

#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/keychain/KeychainItem.h"
#include "quellora/Bytes.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora::testing {

// The reference service with its registration and face-mesh functions, the kit
// enrolling against it in the environment sandbox.
class EnrolmentFixture : public PinnedServiceFixture {
 protected:
  EnrolmentFixture();

  platform::ManualClock& clock() const;
  // Waits (in real time, bounded) until the kit waits on the clock.
  bool waitForClockWait() const;
  // Requests the service received on "/" + path.
  std::vector<ReceivedRequest> requestsTo(const std::string& path) const;
  // The stored items of the environment's client certificate.
  std::vector<platform::KeychainItem> storedKeys() const;
  std::vector<platform::KeychainItem> storedCertificateItems() const;
  std::optional<Bytes> storedCertificateBytes() const;
  // Whether some log entry's message is `message`, and how many are.
  size_t countLogged(const std::string& message);

  static constexpr const char* kLoadCertificate = "LoadCertificateFunction";
  static constexpr const char* kMutualPath = "auth/api/auth";
};

}  // namespace Quellora::testing
