/*
 * Gives each flow step a printable name: the case name from a table indexed by Kind, plus the
 * recapture type's name in parentheses when one is set. Both tables are plain arrays indexed by
 * enum value, so their order must follow the declarations they mirror.
 */
#include "screens/flow/VerificationStep.h"

#include <array>

namespace Quellora {

namespace {
// The 17 entries must stay in Kind's declaration order, since name() indexes this table by the
// Kind's integer value.
constexpr std::array<const char*, 17> kNames = {
    "documentRecapture", "introduction",  "faceIntro",   "faceScanning",   "faceRetry",  "documentSelection",
    "documentIntro",     "documentFront", "documentBackIntro", "documentBack", "passportIntro", "passportScan",
    "chipIntro",         "chipScan",      "oktaIDCollection",  "processing",   "completionScreen"};

// Indexed by DocumentRecaptureType::value(), so this order must follow those values.
constexpr std::array<const char*, 8> kRecaptureNames = {
    "passportMRZError",    "passportOCRError",  "stateIdFrontError", "stateIdBackError",
    "stateIdBarcodeError", "imageQualityError", "nfcTimeoutError",   "generalAPIError"};
}  // namespace

VerificationStep VerificationStep::documentRecapture(DocumentRecaptureType type) {
  VerificationStep step(Kind::documentRecapture);
  step.recaptureType = type;
  return step;
}

std::string VerificationStep::name() const {
  std::string text = kNames[static_cast<size_t>(kind)];
  // For example, a recapture whose value() is 0 gives "documentRecapture(passportMRZError)"; steps
  // without a type get no suffix.
  if (recaptureType) text += std::string("(") + kRecaptureNames[static_cast<size_t>(recaptureType->value())] + ")";
  return text;
}

}  // namespace Quellora
