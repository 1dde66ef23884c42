#pragma once

#include <optional>
#include <string>

#include "quellora/DocumentRecaptureType.h"

namespace Quellora {

// The step of the verification flow; only a recapture carries a value.
struct VerificationStep {
  enum class Kind {
    documentRecapture,
    introduction,
    faceIntro,
    faceScanning,
    faceRetry,
    documentSelection,
    documentIntro,
    documentFront,
    documentBackIntro,
    documentBack,
    passportIntro,
    passportScan,
    chipIntro,
    chipScan,
    oktaIDCollection,
    processing,
    completionScreen,
  };

  Kind kind = Kind::introduction;
  std::optional<DocumentRecaptureType> recaptureType;

  VerificationStep(Kind value = Kind::introduction) : kind(value) {}  // NOLINT: used like the enumeration itself
  static VerificationStep documentRecapture(DocumentRecaptureType type);

  // The case name ("chipScan", "documentRecapture(nfcTimeoutError)").
  std::string name() const;

  friend bool operator==(const VerificationStep&, const VerificationStep&) = default;
};

// What a screen of the flow reports through one of its callbacks.
enum class FlowEvent { complete, back, retry, selectPhotoID, selectPassport, rescanPage, recapture, cancel };

}  // namespace Quellora
