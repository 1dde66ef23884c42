/*
 * Runs one approval round trip through the SDK's shared objects against the configured service. It
 * asks for a test push and passes the returned id to the notification state as a delivered push
 * would, then drains the main queue so work queued there runs. It then answers the request, stores
 * the member number and sends a decision for the same id. Last come the user registration and
 * account authentication. The result needs a 200 answer, a "SUCCESS" decision and a successful
 * registration; account authentication is printed but not counted.
 */
#include "ApprovalDemo.h"

#include <cstdio>
#include <string>

#include "approval/OktaRegistrationManager.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "quellora/AppNotificationState.h"
#include "quellora/ApprovalResponse.h"
#include "quellora/AuthenticationResponse.h"
#include "quellora/AuthenticationResponseService.h"
#include "quellora/QuelloraSDK.h"

namespace {
// The member this host names in decisions until a verification enrols one.
constexpr const char* kHostMember = "DEMO-MEMBER-0001";
}  // namespace

bool runApprovalDemo() {
  using namespace Quellora;
  std::printf("\nApprovals\n");
  const auto push = QuelloraSDK::shared().sendApprovalRequest();
  std::printf("  test push: %s, request id %s\n", push.message.c_str(),
              push.requestId ? std::to_string(*push.requestId).c_str() : "(none)");
  // Without an id there is no request to answer, so nothing further is tried.
  if (!push.requestId) return false;

  AppNotificationState::shared().handleApprovalNotification(*push.requestId, "Approval Request",
                                                            "A test approval request");
  platform::Services::current().mainQueue()->runPending();

  const auto answer = ApprovalResponse::shared().sendApprovalResponse("Approved", *push.requestId);
  if (answer) {
    std::printf("  answer \"Approved\": statusCode %lld, %s\n", static_cast<long long>(answer->statusCode),
                answer->message.c_str());
  } else {
    std::printf("  answer \"Approved\": failed\n");
  }

  // The member number is written under "accountNumber" before the decision is sent, and it stays
  // stored for the calls that follow.
  platform::Services::current().userDefaults()->set("accountNumber", kHostMember);
  const auto decision = AuthenticationResponseService::shared().sendAuthenticationResponse("Approved", *push.requestId);
  if (decision) {
    std::printf("  decision: %s, %s (challenge %lld)\n", decision->status.c_str(), decision->message.c_str(),
                static_cast<long long>(decision->challengeId));
  } else {
    std::printf("  decision: failed\n");
  }

  const auto okta =
      OktaRegistrationManager::shared().registerOktaUser("demo-user", "demo@example.org", std::nullopt, kHostMember);
  std::printf("  Okta registration: %s\n", okta.resultMessage().c_str());

  const bool active = AuthenticationResponse::shared().authenticateAccount();
  std::printf("  account authentication: %s\n",
              active ? "active" : "not authenticated (no member enrolled on this device yet)");
  // `active` is left out, since a device without an enrolled member is an expected state here.
  return answer && answer->statusCode == 200 && decision && decision->status == "SUCCESS" && okta.isSuccessful();
}
