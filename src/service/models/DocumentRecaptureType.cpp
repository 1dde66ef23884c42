/*
 * Maps each document recapture case to the title, message and button label shown to the user, and
 * picks a case from an HTTP error code or from words in an error message. The three text accessors
 * read the table row at position value_, so the rows and the case values must stay in the same
 * order. Both factories take whether the document is a passport, which decides what codes 600 and
 * 601 and the word "ocr" mean.
 */
#include "quellora/DocumentRecaptureType.h"

#include <array>
#include <string>

#include "platform/foundation/AsciiCase.h"

namespace Quellora {

namespace {
struct Texts {
  std::string_view title;
  std::string_view message;
  std::string_view actionText;
};

// There are eight rows, so value_ must be in 0..7. std::array::operator[] does no bounds check.
constexpr std::array<Texts, 8> kTexts = {{
    {"Government Passport MRZ Issue",
     "Unable to read government passport MRZ clearly. Please ensure the text lines at the bottom are clearly visible "
     "and try again.",
     "Recapture Government Passport"},
    {"Government Passport Text Issue",
     "Unable to read government passport text clearly. Please ensure good lighting and try again.",
     "Recapture Government Passport"},
    {"Government ID Front Issue",
     "Unable to read the front of your Government ID clearly. Please ensure all text is visible and try again.",
     "Recapture Front"},
    {"Government ID Back Issue",
     "Unable to read the back of your Government ID clearly. Please ensure the barcode is clearly visible and try "
     "again.",
     "Recapture Back"},
    {"Barcode Read Issue",
     "Unable to read the barcode on your Government ID. Please ensure the barcode is clearly visible and try again.",
     "Recapture Back"},
    {"Image Quality Issue",
     "The image quality is too poor for verification. Please ensure good lighting and try again.", "Retake Photo"},
    {"NFC Read Issue", "Unable to read passport chip data. Continuing with image verification only.", "Continue"},
    {"Verification Issue", "There was an issue processing your document. Please try capturing again.", "Try Again"},
}};
}  // namespace

std::string_view DocumentRecaptureType::title() const { return kTexts[value_].title; }
std::string_view DocumentRecaptureType::message() const { return kTexts[value_].message; }
std::string_view DocumentRecaptureType::actionText() const { return kTexts[value_].actionText; }

// Only codes 600 to 604 give a case; any other code gives nullopt, so the caller can fall back to
// something else. For example, 601 gives passportMRZError for a passport and stateIdBarcodeError
// otherwise, while 602 to 604 ignore isPassport.
std::optional<DocumentRecaptureType> DocumentRecaptureType::fromHttpErrorCode(int64_t code, bool isPassport) {
  switch (code) {
    case 600: return isPassport ? passportOCRError : stateIdFrontError;
    case 601: return isPassport ? passportMRZError : stateIdBarcodeError;
    case 602: return stateIdBackError;
    case 603: return imageQualityError;
    case 604: return nfcTimeoutError;
    default: return std::nullopt;
  }
}

// Checks run in a fixed order and the first match wins. "MRZ barcode unreadable" gives
// passportMRZError, and "back side blur" gives stateIdBackError, not imageQualityError. "ocr" only
// counts for a passport and otherwise falls through to the later words. A message that matches
// nothing, including an empty one, gives generalAPIError.
DocumentRecaptureType DocumentRecaptureType::fromErrorMessage(std::string_view message, bool isPassport) {
  const std::string lower = platform::asciiLowercased(message);
  // Each word is found as a plain substring of the lowercased text, so it also matches inside
  // longer words.
  const auto contains = [&lower](std::string_view word) { return lower.find(word) != std::string::npos; };
  if (contains("mrz")) return passportMRZError;
  if (contains("ocr") && isPassport) return passportOCRError;
  if (contains("barcode")) return stateIdBarcodeError;
  if (contains("front")) return stateIdFrontError;
  if (contains("back")) return stateIdBackError;
  if (contains("quality") || contains("blur")) return imageQualityError;
  if (contains("nfc") || contains("chip")) return nfcTimeoutError;
  return generalAPIError;
}

}  // namespace Quellora
