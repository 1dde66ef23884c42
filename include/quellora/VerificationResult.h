#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quellora/DocumentRecaptureType.h"
#include "quellora/Export.h"

namespace Quellora {

// The outcome of one verification, as the host receives it.
struct VerificationResult {
  bool isSuccessful = false;
  std::optional<std::string> accountNumber;
  std::optional<std::string> fullName;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  double verificationScore = 0;
  std::optional<std::string> documentStatus;
  int64_t faceMatchScore = 0;
  std::optional<std::string> errorMessage;
  // The service's payload as the kit received it (a std::string), or empty.
  std::any rawResponse;
  std::optional<int64_t> documentScore;
  std::optional<int64_t> antiSpoofingFaceScore;
  std::optional<double> personScore;
  std::optional<std::string> personResult;
  std::optional<std::string> personRating;
  std::optional<int64_t> riskInformationScore;
  std::optional<std::string> riskInformationResult;
  std::optional<std::string> riskInformationRating;
  bool requiresRecapture = false;
  std::optional<DocumentRecaptureType> recaptureType;
};

// Verification status codes with a user text each.
enum class VerificationResults {
  Failed,
  OCRError,
  PRD417Error,
  PreProccessError,
  MRZOCRError,
  FaceImageValidationError,
  DocumentValidationError,
  Success,
};

QUELLORA_API std::string_view localizedDescription(VerificationResults result);
QUELLORA_API int64_t localizedErrorCodes(VerificationResults result);
// The eight cases in declaration order.
QUELLORA_API const std::array<VerificationResults, 8>& allVerificationResults();

}  // namespace Quellora
