#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Environment.h"
#include "quellora/Export.h"
#include "quellora/QuelloraVerificationView.h"

namespace Quellora {

class ServiceCalls;
struct VerificationRequest;
class VerificationResponse;
struct AuthenticationRequest;
class AuthenticationResponse;
struct FaceMeshResponse;
namespace platform::imaging {
class Image;
}

// Switches the client identity to the configured environment and starts client
// certificate enrolment in the background: the last steps of configure(). The
// service layer provides it; without one configure() skips those steps.
class QUELLORA_API TransportStartUp {
 public:
  virtual ~TransportStartUp() = default;
  // Drops the cached sessions and loads the identity of the current environment.
  virtual void clearAndReloadIdentity() = 0;
  // Starts enrolment without waiting for it.
  virtual void startCertificateEnrolment() = 0;
};

// The one object the host talks to.
class QUELLORA_API QuelloraSDK {
 public:
  static constexpr std::string_view version = "2.0.59";
  static constexpr std::string_view fcmTokenUpdatedNotification = "QuelloraSDK.FCMTokenUpdated";
  static constexpr std::string_view verificationRequestWillSendNotification = "QuelloraVerificationRequestWillSend";

  // What sendApprovalRequest() came to.
  struct ApprovalRequestResult {
    bool success = false;  // the service answered, whatever its own success flag
    std::string message;
    std::optional<int64_t> requestId;  // the id the service assigned; absent on failure
  };

  static QuelloraSDK& shared();

  // Chooses the environment, expands the URL templates ("#env#" then "#domain#")
  // into the service base URLs and stores the client identifiers. Throws
  // Quellora::Error, and logs its one line, when the kit has no folder for its
  // data: QUELLORA_HOME is a relative path; it is unset, XDG_DATA_HOME and HOME
  // give no absolute path and the password database gives the user no home; or
  // the folder cannot be made.
  void configure(Environment environment, const std::string& urlTemplate, const std::string& mobileDomain,
                 const std::string& registrationUrlTemplate, const std::string& registrationDomain, int64_t clientId,
                 int64_t clientGroupId, bool includeOktaIDInVerificationPayload);

  std::string baseURL() const;
  void setBaseURL(std::string url);
  Environment environment() const;
  bool includeOktaIDInVerificationPayload() const;

  // Sets the four mobile base URLs to `baseURL`, and the registration URL to it
  // with "mobile" replaced by "registration".
  void mapToBaseURLs(const std::string& baseURL);

  static Environment mapToInternalEnvironment(QuelloraVerificationView::QuelloraEnvironment environment);
  // Folds each capitalised case onto its lower-case case.
  static Environment mapToInternalEnvironment(Environment environment);
  static QuelloraVerificationView::QuelloraEnvironment mapToVerificationEnvironment(Environment environment);

  void setTransportStartUp(std::shared_ptr<TransportStartUp> startUp);
  // The service layer installs these; without them the direct calls below fail.
  void setServiceCalls(std::shared_ptr<ServiceCalls> calls);

  // Direct service calls for the environment of the facade. Each blocks and
  // may be called from any thread; errors of the service client pass through.
  //
  // Makes sure a client certificate is stored for the environment, enrolling
  // one when not (no traffic when one is stored). True, or throws the failure.
  bool ensureCertificateRegistered();
  // An endpoint URL that cannot be built fails with the service client's invalidData error.
  std::shared_ptr<VerificationResponse> verify(const VerificationRequest& request);
  AuthenticationResponse authenticate(const AuthenticationRequest& request);
  // The face photo, when given, is sent as JPEG at quality 0.8.
  FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData);
  FaceMeshResponse uploadFaceMesh(const std::string& key, const std::string& faceMeshData,
                                  const platform::imaging::Image& faceImage);
  // Asks for a test approval push to this device; never throws.
  ApprovalRequestResult sendApprovalRequest();

  // Whether the "isDemoMode" user default may take effect; set in code by the
  // host only, off by default and stored nowhere.
  void setDemoModeAllowed(bool allowed);
  bool demoModeAllowed() const;
  // The "isDemoMode" user default (a boolean true) when the host allows demo
  // mode. A default set without that permission is ignored with one warning.
  bool isDemoModeInEffect() const;

  // The push token, kept in memory only. Both setters store it, log and post
  // fcmTokenUpdatedNotification {"token"} synchronously on the calling thread.
  void setFCMToken(const std::string& token);
  void updateFCMToken(const std::string& token);
  std::optional<std::string> getFCMToken() const;

  // Keeps the verification body as pretty JSON text with sorted keys and a
  // summary with the images replaced by markers, then queues
  // verificationRequestWillSendNotification {"payload", "summary"} of this
  // capture on the main queue. A body that cannot be written as JSON leaves no
  // text: its notification carries the empty payload and an "error".
  void captureVerificationRequestPayload(const nlohmann::json& body);
  // Drops the captured text, images and all, once its request has gone out; the summary stays.
  void releaseVerificationRequestPayload();
  std::optional<std::string> lastVerificationRequestPayload() const;
  std::optional<nlohmann::json> lastVerificationRequestPayloadSummary() const;
  // The summary as pretty JSON text with sorted keys; absent before any capture.
  std::optional<std::string> getVerificationRequestSummaryJSON() const;

  // Back to the initial state (tests).
  static void resetForTesting();

  QuelloraSDK(const QuelloraSDK&) = delete;
  QuelloraSDK& operator=(const QuelloraSDK&) = delete;

 private:
  QuelloraSDK();
  static std::string getEnvironmentToken(Environment environment);
  void startTransport();
  std::shared_ptr<ServiceCalls> calls() const;
  void storeFCMToken(const std::string& token, std::string_view logLine);

  mutable std::mutex mutex_;
  std::string baseURL_;
  Environment environment_ = Environment::sandbox;
  bool includeOktaIDInVerificationPayload_ = true;
  bool demoModeAllowed_ = false;
  mutable bool ignoredDemoModeWarned_ = false;
  std::shared_ptr<TransportStartUp> transportStartUp_;
  std::shared_ptr<ServiceCalls> serviceCalls_;
  std::optional<std::string> fcmToken_;
  std::optional<std::string> lastVerificationRequestPayload_;
  std::shared_ptr<const nlohmann::json> lastVerificationRequestPayloadSummary_;
};

// Replaces every occurrence of `from` in `text` with `to` (plain, case-sensitive).
QUELLORA_API std::string replacingOccurrences(std::string text, std::string_view from, std::string_view to);

}  // namespace Quellora
