#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Services.h"
#include "quellora/AppConstants.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalRequestTestingResponse.h"
#include "service/KeychainHelper.h"
#include "service/TLSSessionManager.h"
#include "tests/service/PinnedServiceFixture.h"

namespace Quellora::testing {

// The reference service behind every endpoint of the approval services, a
// client identity, client ids 7 and 9, and a fresh pushed-request state.
class ApprovalServiceFixture : public PinnedServiceFixture {
 protected:
  static constexpr const char* kMemberKey = "verification-sandbox";  // the facade's default environment

  ApprovalServiceFixture() {
    ReferenceService::Configuration configuration;
    configuration.server = pki.issueServerCertificate();
    configuration.clientAuthorities = {pki.rootCertificate()};
    startService(std::move(configuration));
    AppConstants::setApprovalResponseUrl(service->baseURL());
    AppConstants::setAuthenticationBaseUrl(service->baseURL());
    AppConstants::setClientId(7);
    AppConstants::setClientGroupId(9);
    storeClientIdentity();
    TLSSessionManager::shared().clearAndReloadIdentity();
    AppNotificationState::resetForTesting();
    ApprovalRequestTestingResponse::shared().setApprovalData({});
  }
  ~ApprovalServiceFixture() override {
    AppNotificationState::resetForTesting();
    AppConstants::resetForTesting();
  }

  static KeychainHelper memberStore() { return KeychainHelper(std::string(KeychainHelper::legacyService)); }
  static void enrol(const std::string& memberId) { memberStore().set(memberId, kMemberKey); }

  // Hands `id` over as a push would and lets the main queue apply it.
  void pushed(std::optional<int64_t> id) {
    AppNotificationState::shared().handleApprovalNotification(id, "Approval Request", "Test");
    services.drainMainQueue();
  }

  std::vector<nlohmann::json> bodiesTo(const std::string& path) const {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : service->receivedRequests()) {
      if (request.path == "/" + path) bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
  }
};

}  // namespace Quellora::testing
