#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"
#include "quellora/Subscription.h"
#include "quellora/VerificationResult.h"

namespace Quellora {

struct RiskData;
struct DocumentData;

// The verification state of the kit (settings, stores, the scores of the last
// verification, the published result) and the model of the service's reply
// envelope {"verification_data": {"statusCode", "message", "payload"}}.
// Every accessor may be called from any thread.
class QUELLORA_API VerificationResponse : public std::enable_shared_from_this<VerificationResponse> {
 public:
  struct VerificationData {
    int64_t statusCode = 0;
    std::string message;
    std::optional<std::string> payload;
    bool operator==(const VerificationData&) const = default;
  };

  // The scores and ids of the last verification.
  struct Outcome {
    double personScore = 0;
    std::optional<std::string> personResult;
    std::optional<std::string> personRating;
    int64_t personRiskScore = 0;
    std::optional<std::string> documentStatus;
    int64_t documentScore = 0;
    int64_t faceMatchCore = 0;
    int64_t antiSpoofingFaceScore = 0;
    int64_t riskInformationScore = 0;
    std::optional<std::string> riskInformationResult;
    std::optional<std::string> riskInformationRating;
    std::optional<std::string> accountNumber;
    std::optional<std::string> registrationToken;
  };

  // The service client, device and keychain stores the round trip uses (kit internals).
  struct Stores;

  // The process-wide instance, made on first use and never released.
  static const std::shared_ptr<VerificationResponse>& shared();

  // Initial values, and the facade's push token when it holds a non-empty one.
  VerificationResponse();
  ~VerificationResponse();
  VerificationResponse(const VerificationResponse&) = delete;
  VerificationResponse& operator=(const VerificationResponse&) = delete;

  // Settings kept in the host's user defaults ("isDemoMode", "enableFaceMeshUpload", "isNewVerification").
  bool isDemoMode() const;
  void setIsDemoMode(bool value);
  bool enableFaceMeshUpload() const;
  void setEnableFaceMeshUpload(bool value);
  bool isNewVerification() const;
  void setIsNewVerification(bool value);

  std::optional<VerificationResult> result() const;
  void setResult(std::optional<VerificationResult> result);
  // Called after each change of the result, on the thread that made it.
  [[nodiscard]] Subscription subscribeResult(std::function<void(const std::optional<VerificationResult>&)> observer);

  Outcome outcome() const;
  void setOutcome(Outcome outcome);
  VerificationData verificationData() const;
  void setVerificationData(VerificationData data);
  std::shared_ptr<const RiskData> riskData() const;
  void setRiskData(std::shared_ptr<const RiskData> data);
  std::shared_ptr<const DocumentData> documentData() const;
  void setDocumentData(std::shared_ptr<const DocumentData> data);

  const Stores& stores() const;

  // Copies the other's scores, account number and envelope now, and its result
  // as it is when a block queued on the main queue runs (this instance held by a shared_ptr).
  void update(const std::shared_ptr<const VerificationResponse>& other);

  // The reply envelope: "verification_data" with "statusCode" (integer) and
  // "message" required, "payload" text, null or missing. Throws DecodingError.
  static std::shared_ptr<VerificationResponse> decode(const nlohmann::json& json);
  // Only the envelope; "payload" left out when absent.
  nlohmann::json encode() const;

  // The round trip; defined with the verification flow. Both store the result on
  // the kit's main queue and wait for it: call them off the thread that runs
  // MainQueue, or from the kit's callbacks there, never on it outside runDue().
  VerificationResult verifyAccount();
  void updateResult(const VerificationResult& result);

 private:
  struct Decoded {};
  explicit VerificationResponse(Decoded);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Quellora
