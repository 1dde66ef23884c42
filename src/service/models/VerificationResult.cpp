/*
 * Gives each VerificationResults case a text for the user and a numeric code, and lists all eight
 * cases in one fixed order.
 */
#include "quellora/VerificationResult.h"

namespace Quellora {

std::string_view localizedDescription(VerificationResults result) {
  switch (result) {
    case VerificationResults::Failed: return "General error has occured, please GO BACK and try again (400)";
    case VerificationResults::OCRError: return "Unable to capture data from the front of your goverment document.";
    case VerificationResults::PRD417Error: return "Unable to decode Barcode from the image of the document.";
    case VerificationResults::PreProccessError:
      return "Unable to image capture your goverment document, maybe low quality";
    case VerificationResults::MRZOCRError:
      return "Unable to capture Machine-Readable Zone (MRZ) data from your document image";
    case VerificationResults::FaceImageValidationError:
      return "Face image capture validation error, please re-capture face image";
    case VerificationResults::DocumentValidationError:
      return "Document image validation error, please select document type and re-capture document data";
    case VerificationResults::Success: return "Success";
  }
  // Only reached for a value outside the eight cases; it returns an empty text.
  return "";
}

// Success maps to 200 and Failed to 400; the other six cases map to 600 to 605. This numbering is
// separate from the one fromHttpErrorCode reads: 602 here means OCRError.
int64_t localizedErrorCodes(VerificationResults result) {
  switch (result) {
    case VerificationResults::Failed: return 400;
    case VerificationResults::OCRError: return 602;
    case VerificationResults::PRD417Error: return 603;
    case VerificationResults::PreProccessError: return 600;
    case VerificationResults::MRZOCRError: return 601;
    case VerificationResults::FaceImageValidationError: return 604;
    case VerificationResults::DocumentValidationError: return 605;
    case VerificationResults::Success: return 200;
  }
  // Only reached for a value outside the eight cases; it returns 0.
  return 0;
}

const std::array<VerificationResults, 8>& allVerificationResults() {
  using enum VerificationResults;
  // Success comes last, after all seven error cases.
  static constexpr std::array<VerificationResults, 8> cases = {
      Failed, OCRError, PRD417Error, PreProccessError, MRZOCRError, FaceImageValidationError, DocumentValidationError,
      Success};
  return cases;
}

}  // namespace Quellora
