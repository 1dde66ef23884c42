#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quellora/Export.h"

namespace Quellora {

// A host's wording of 55 flow texts, each optional (an empty text is present).
// No screen shows them; the record is carried for the host.
struct QUELLORA_API SDKTextContent {
  std::optional<std::string> welcomeTitle{};
  std::optional<std::string> welcomeSubtitle{};
  std::optional<std::string> getStartedButton{};
  std::optional<std::string> documentSelectionTitle{};
  std::optional<std::string> documentSelectionSubtitle{};
  std::optional<std::string> passportOption{};
  std::optional<std::string> stateIdOption{};
  std::optional<std::string> driverLicenseOption{};
  std::optional<std::string> documentScanTitle{};
  std::optional<std::string> passportScanTitle{};
  std::optional<std::string> stateIdScanTitle{};
  std::optional<std::string> documentFrontInstruction{};
  std::optional<std::string> documentBackInstruction{};
  std::optional<std::string> passportInstruction{};
  std::optional<std::string> faceScanIntroTitle{};
  std::optional<std::string> faceScanIntroSubtitle{};
  std::optional<std::string> faceScanTitle{};
  std::optional<std::string> faceInstruction{};
  std::optional<std::string> faceScanSearching{};
  std::optional<std::string> faceScanProcessing{};
  std::optional<std::string> faceScanComplete{};
  std::optional<std::string> tipNoGlasses{};
  std::optional<std::string> tipNoHat{};
  std::optional<std::string> tipNoMask{};
  std::optional<std::string> tipGoodLighting{};
  std::optional<std::string> nfcScanTitle{};
  std::optional<std::string> nfcScanInstruction{};
  std::optional<std::string> nfcScanReading{};
  std::optional<std::string> nfcScanComplete{};
  std::optional<std::string> processingTitle{};
  std::optional<std::string> processingMessage{};
  std::optional<std::string> verificationProcessing{};
  std::optional<std::string> verificationSuccessTitle{};
  std::optional<std::string> verificationSuccessMessage{};
  std::optional<std::string> authenticationSuccessTitle{};
  std::optional<std::string> authenticationSuccessMessage{};
  std::optional<std::string> errorTitle{};
  std::optional<std::string> errorMessage{};
  std::optional<std::string> networkError{};
  std::optional<std::string> verificationFailed{};
  std::optional<std::string> documentValidationError{};
  std::optional<std::string> faceValidationError{};
  std::optional<std::string> continueButton{};
  std::optional<std::string> tryAgainButton{};
  std::optional<std::string> cancelButton{};
  std::optional<std::string> doneButton{};
  std::optional<std::string> nextButton{};
  std::optional<std::string> backButton{};
  std::optional<std::string> permissionCameraTitle{};
  std::optional<std::string> permissionCameraMessage{};
  std::optional<std::string> permissionSettingsButton{};
  std::optional<std::string> approvalRequestTitle{};
  std::optional<std::string> approvalPending{};
  std::optional<std::string> approvalApproved{};
  std::optional<std::string> approvalDeclined{};

  // Whether one of welcomeTitle, welcomeSubtitle, getStartedButton,
  // documentScanTitle, faceScanTitle, processingTitle, verificationSuccessTitle
  // is present.
  bool hasCustomText() const;
  // The present field named `key` (its field name, or its snake_case
  // localisation key: "welcomeTitle" or "welcome_title"), else `fallback`.
  std::string text(const std::string& key, const std::string& fallback) const;

  // Strict: every required member present and of its type, in field order
  // (the first failure is thrown as DecodingError); unknown keys are ignored.
  static SDKTextContent decode(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json encode() const;
  bool operator==(const SDKTextContent& other) const;
};

}  // namespace Quellora
