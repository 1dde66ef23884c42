/*
 * Holds optional overrides for 55 on-screen texts. Each is a std::optional<std::string> member
 * that stays empty unless supplied. decode fills every member from the JSON key of the same
 * camelCase name, encode writes the present ones back under those keys, and operator== compares
 * them one by one through sameText. text() is the lookup path for screens: it walks the kFields
 * table of names and member pointers and returns either the stored override or the caller's
 * fallback. The member list is written out four times (kFields, decode, encode, operator==), so a
 * new text must be added to each or it will be missed by lookup, loading, saving or comparison.
 */
#include "quellora/SDKTextContent.h"

#include <array>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "sdk/JSONFields.h"
#include "theme/TextEquality.h"

namespace Quellora {

namespace {
using Field = std::optional<std::string> SDKTextContent::*;

// Name-to-member table that text() scans. Each entry pairs the camelCase key with a pointer to the
// member it reads, so lookup needs no per-field code. The template size 55 must equal the entry
// count: an extra entry fails to compile, and a missing one leaves a value-initialised entry with
// a null name and member at the end of the table. Names are unique, so entry order changes only
// how long a scan takes, not its result.
constexpr std::array<std::pair<const char*, Field>, 55> kFields{{
    {"welcomeTitle", &SDKTextContent::welcomeTitle},
    {"welcomeSubtitle", &SDKTextContent::welcomeSubtitle},
    {"getStartedButton", &SDKTextContent::getStartedButton},
    {"documentSelectionTitle", &SDKTextContent::documentSelectionTitle},
    {"documentSelectionSubtitle", &SDKTextContent::documentSelectionSubtitle},
    {"passportOption", &SDKTextContent::passportOption},
    {"stateIdOption", &SDKTextContent::stateIdOption},
    {"driverLicenseOption", &SDKTextContent::driverLicenseOption},
    {"documentScanTitle", &SDKTextContent::documentScanTitle},
    {"passportScanTitle", &SDKTextContent::passportScanTitle},
    {"stateIdScanTitle", &SDKTextContent::stateIdScanTitle},
    {"documentFrontInstruction", &SDKTextContent::documentFrontInstruction},
    {"documentBackInstruction", &SDKTextContent::documentBackInstruction},
    {"passportInstruction", &SDKTextContent::passportInstruction},
    {"faceScanIntroTitle", &SDKTextContent::faceScanIntroTitle},
    {"faceScanIntroSubtitle", &SDKTextContent::faceScanIntroSubtitle},
    {"faceScanTitle", &SDKTextContent::faceScanTitle},
    {"faceInstruction", &SDKTextContent::faceInstruction},
    {"faceScanSearching", &SDKTextContent::faceScanSearching},
    {"faceScanProcessing", &SDKTextContent::faceScanProcessing},
    {"faceScanComplete", &SDKTextContent::faceScanComplete},
    {"tipNoGlasses", &SDKTextContent::tipNoGlasses},
    {"tipNoHat", &SDKTextContent::tipNoHat},
    {"tipNoMask", &SDKTextContent::tipNoMask},
    {"tipGoodLighting", &SDKTextContent::tipGoodLighting},
    {"nfcScanTitle", &SDKTextContent::nfcScanTitle},
    {"nfcScanInstruction", &SDKTextContent::nfcScanInstruction},
    {"nfcScanReading", &SDKTextContent::nfcScanReading},
    {"nfcScanComplete", &SDKTextContent::nfcScanComplete},
    {"processingTitle", &SDKTextContent::processingTitle},
    {"processingMessage", &SDKTextContent::processingMessage},
    {"verificationProcessing", &SDKTextContent::verificationProcessing},
    {"verificationSuccessTitle", &SDKTextContent::verificationSuccessTitle},
    {"verificationSuccessMessage", &SDKTextContent::verificationSuccessMessage},
    {"authenticationSuccessTitle", &SDKTextContent::authenticationSuccessTitle},
    {"authenticationSuccessMessage", &SDKTextContent::authenticationSuccessMessage},
    {"errorTitle", &SDKTextContent::errorTitle},
    {"errorMessage", &SDKTextContent::errorMessage},
    {"networkError", &SDKTextContent::networkError},
    {"verificationFailed", &SDKTextContent::verificationFailed},
    {"documentValidationError", &SDKTextContent::documentValidationError},
    {"faceValidationError", &SDKTextContent::faceValidationError},
    {"continueButton", &SDKTextContent::continueButton},
    {"tryAgainButton", &SDKTextContent::tryAgainButton},
    {"cancelButton", &SDKTextContent::cancelButton},
    {"doneButton", &SDKTextContent::doneButton},
    {"nextButton", &SDKTextContent::nextButton},
    {"backButton", &SDKTextContent::backButton},
    {"permissionCameraTitle", &SDKTextContent::permissionCameraTitle},
    {"permissionCameraMessage", &SDKTextContent::permissionCameraMessage},
    {"permissionSettingsButton", &SDKTextContent::permissionSettingsButton},
    {"approvalRequestTitle", &SDKTextContent::approvalRequestTitle},
    {"approvalPending", &SDKTextContent::approvalPending},
    {"approvalApproved", &SDKTextContent::approvalApproved},
    {"approvalDeclined", &SDKTextContent::approvalDeclined},
}};

// Converts a camelCase table name to its snake_case alias by putting an underscore before each
// uppercase letter and lowering it, e.g. "stateIdOption" gives "state_id_option" and
// "faceScanIntroTitle" gives "face_scan_intro_title". Every other character, digits included, is
// copied unchanged. A leading capital would give a leading underscore, and a run such as "ID"
// gives "_i_d"; no name in kFields has either.
std::string snakeCase(const std::string& name) {
  std::string result;
  for (char c : name) {
    // The cast to unsigned char keeps bytes above 127 from reaching std::isupper as negative
    // values, which the standard does not allow; under the C locale only A to Z count as
    // uppercase.
    if (std::isupper(static_cast<unsigned char>(c))) {
      // The underscore goes in before the lowered letter, so the result is longer than the input
      // by the number of capitals: "nfcScanTitle" (12 characters) gives "nfc_scan_title" (14).
      result += '_';
      result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      result += c;
    }
  }
  return result;
}
}  // namespace

// True when at least one of just seven members is set: the welcome title, subtitle and button, and
// the document scan, face scan, processing and verification success titles. An object whose only
// overrides are other texts, such as errorTitle or continueButton, returns false even though
// text() would return those overrides.
bool SDKTextContent::hasCustomText() const {
  return welcomeTitle || welcomeSubtitle || getStartedButton || documentScanTitle || faceScanTitle || processingTitle ||
         verificationSuccessTitle;
}

// Looks up one text by key, accepting either the camelCase name from kFields or its snake_case
// form, so "welcomeTitle" and "welcome_title" read the same member. Matching is case-sensitive, so
// "WelcomeTitle" finds nothing. An unknown key, or a known key whose member is unset, yields
// fallback. A member set to an empty string counts as present and is returned as empty rather than
// replaced by fallback. Example: with welcomeTitle unset, text("welcome_title", "Hi") returns
// "Hi"; once it holds "Hello" the same call returns "Hello".
std::string SDKTextContent::text(const std::string& key, const std::string& fallback) const {
  for (const auto& [name, field] : kFields) {
    // snakeCase runs only when the direct comparison fails, and it builds a new string for each
    // entry tried, so a snake_case or unknown key converts up to all 55 names per call. A matching
    // name whose member is empty does not stop the loop; since no other entry shares that name,
    // the scan ends at the fallback.
    if ((key == name || key == snakeCase(name)) && this->*field) return *(this->*field);
  }
  // Reached for any key that matches no entry with a set member; the fallback is returned as
  // given, with no snake_case or other conversion.
  return fallback;
}

// Reads every member through JSONFields under its camelCase key only; the snake_case aliases that
// text() accepts are not looked up here. Members start empty in the default-constructed content,
// and each takes whatever optionalString returns for its key; path goes to JSONFields together
// with the JSON.
SDKTextContent SDKTextContent::decode(const nlohmann::json& json, const std::string& path) {
  const JSONFields fields(json, path);
  SDKTextContent content;
  content.welcomeTitle = fields.optionalString("welcomeTitle");
  content.welcomeSubtitle = fields.optionalString("welcomeSubtitle");
  content.getStartedButton = fields.optionalString("getStartedButton");
  content.documentSelectionTitle = fields.optionalString("documentSelectionTitle");
  content.documentSelectionSubtitle = fields.optionalString("documentSelectionSubtitle");
  content.passportOption = fields.optionalString("passportOption");
  content.stateIdOption = fields.optionalString("stateIdOption");
  content.driverLicenseOption = fields.optionalString("driverLicenseOption");
  content.documentScanTitle = fields.optionalString("documentScanTitle");
  content.passportScanTitle = fields.optionalString("passportScanTitle");
  content.stateIdScanTitle = fields.optionalString("stateIdScanTitle");
  content.documentFrontInstruction = fields.optionalString("documentFrontInstruction");
  content.documentBackInstruction = fields.optionalString("documentBackInstruction");
  content.passportInstruction = fields.optionalString("passportInstruction");
  content.faceScanIntroTitle = fields.optionalString("faceScanIntroTitle");
  content.faceScanIntroSubtitle = fields.optionalString("faceScanIntroSubtitle");
  content.faceScanTitle = fields.optionalString("faceScanTitle");
  content.faceInstruction = fields.optionalString("faceInstruction");
  content.faceScanSearching = fields.optionalString("faceScanSearching");
  content.faceScanProcessing = fields.optionalString("faceScanProcessing");
  content.faceScanComplete = fields.optionalString("faceScanComplete");
  content.tipNoGlasses = fields.optionalString("tipNoGlasses");
  content.tipNoHat = fields.optionalString("tipNoHat");
  content.tipNoMask = fields.optionalString("tipNoMask");
  content.tipGoodLighting = fields.optionalString("tipGoodLighting");
  content.nfcScanTitle = fields.optionalString("nfcScanTitle");
  content.nfcScanInstruction = fields.optionalString("nfcScanInstruction");
  content.nfcScanReading = fields.optionalString("nfcScanReading");
  content.nfcScanComplete = fields.optionalString("nfcScanComplete");
  content.processingTitle = fields.optionalString("processingTitle");
  content.processingMessage = fields.optionalString("processingMessage");
  content.verificationProcessing = fields.optionalString("verificationProcessing");
  content.verificationSuccessTitle = fields.optionalString("verificationSuccessTitle");
  content.verificationSuccessMessage = fields.optionalString("verificationSuccessMessage");
  content.authenticationSuccessTitle = fields.optionalString("authenticationSuccessTitle");
  content.authenticationSuccessMessage = fields.optionalString("authenticationSuccessMessage");
  content.errorTitle = fields.optionalString("errorTitle");
  content.errorMessage = fields.optionalString("errorMessage");
  content.networkError = fields.optionalString("networkError");
  content.verificationFailed = fields.optionalString("verificationFailed");
  content.documentValidationError = fields.optionalString("documentValidationError");
  content.faceValidationError = fields.optionalString("faceValidationError");
  content.continueButton = fields.optionalString("continueButton");
  content.tryAgainButton = fields.optionalString("tryAgainButton");
  content.cancelButton = fields.optionalString("cancelButton");
  content.doneButton = fields.optionalString("doneButton");
  content.nextButton = fields.optionalString("nextButton");
  content.backButton = fields.optionalString("backButton");
  content.permissionCameraTitle = fields.optionalString("permissionCameraTitle");
  content.permissionCameraMessage = fields.optionalString("permissionCameraMessage");
  content.permissionSettingsButton = fields.optionalString("permissionSettingsButton");
  content.approvalRequestTitle = fields.optionalString("approvalRequestTitle");
  content.approvalPending = fields.optionalString("approvalPending");
  content.approvalApproved = fields.optionalString("approvalApproved");
  content.approvalDeclined = fields.optionalString("approvalDeclined");
  return content;
}

// Starting from an explicit empty object means content with no overrides encodes as {} rather than
// a JSON null. Each member is handed to putIfPresent under the same key decode reads, in the same
// order as decode and kFields.
nlohmann::json SDKTextContent::encode() const {
  nlohmann::json json = nlohmann::json::object();
  putIfPresent(json, "welcomeTitle", welcomeTitle);
  putIfPresent(json, "welcomeSubtitle", welcomeSubtitle);
  putIfPresent(json, "getStartedButton", getStartedButton);
  putIfPresent(json, "documentSelectionTitle", documentSelectionTitle);
  putIfPresent(json, "documentSelectionSubtitle", documentSelectionSubtitle);
  putIfPresent(json, "passportOption", passportOption);
  putIfPresent(json, "stateIdOption", stateIdOption);
  putIfPresent(json, "driverLicenseOption", driverLicenseOption);
  putIfPresent(json, "documentScanTitle", documentScanTitle);
  putIfPresent(json, "passportScanTitle", passportScanTitle);
  putIfPresent(json, "stateIdScanTitle", stateIdScanTitle);
  putIfPresent(json, "documentFrontInstruction", documentFrontInstruction);
  putIfPresent(json, "documentBackInstruction", documentBackInstruction);
  putIfPresent(json, "passportInstruction", passportInstruction);
  putIfPresent(json, "faceScanIntroTitle", faceScanIntroTitle);
  putIfPresent(json, "faceScanIntroSubtitle", faceScanIntroSubtitle);
  putIfPresent(json, "faceScanTitle", faceScanTitle);
  putIfPresent(json, "faceInstruction", faceInstruction);
  putIfPresent(json, "faceScanSearching", faceScanSearching);
  putIfPresent(json, "faceScanProcessing", faceScanProcessing);
  putIfPresent(json, "faceScanComplete", faceScanComplete);
  putIfPresent(json, "tipNoGlasses", tipNoGlasses);
  putIfPresent(json, "tipNoHat", tipNoHat);
  putIfPresent(json, "tipNoMask", tipNoMask);
  putIfPresent(json, "tipGoodLighting", tipGoodLighting);
  putIfPresent(json, "nfcScanTitle", nfcScanTitle);
  putIfPresent(json, "nfcScanInstruction", nfcScanInstruction);
  putIfPresent(json, "nfcScanReading", nfcScanReading);
  putIfPresent(json, "nfcScanComplete", nfcScanComplete);
  putIfPresent(json, "processingTitle", processingTitle);
  putIfPresent(json, "processingMessage", processingMessage);
  putIfPresent(json, "verificationProcessing", verificationProcessing);
  putIfPresent(json, "verificationSuccessTitle", verificationSuccessTitle);
  putIfPresent(json, "verificationSuccessMessage", verificationSuccessMessage);
  putIfPresent(json, "authenticationSuccessTitle", authenticationSuccessTitle);
  putIfPresent(json, "authenticationSuccessMessage", authenticationSuccessMessage);
  putIfPresent(json, "errorTitle", errorTitle);
  putIfPresent(json, "errorMessage", errorMessage);
  putIfPresent(json, "networkError", networkError);
  putIfPresent(json, "verificationFailed", verificationFailed);
  putIfPresent(json, "documentValidationError", documentValidationError);
  putIfPresent(json, "faceValidationError", faceValidationError);
  putIfPresent(json, "continueButton", continueButton);
  putIfPresent(json, "tryAgainButton", tryAgainButton);
  putIfPresent(json, "cancelButton", cancelButton);
  putIfPresent(json, "doneButton", doneButton);
  putIfPresent(json, "nextButton", nextButton);
  putIfPresent(json, "backButton", backButton);
  putIfPresent(json, "permissionCameraTitle", permissionCameraTitle);
  putIfPresent(json, "permissionCameraMessage", permissionCameraMessage);
  putIfPresent(json, "permissionSettingsButton", permissionSettingsButton);
  putIfPresent(json, "approvalRequestTitle", approvalRequestTitle);
  putIfPresent(json, "approvalPending", approvalPending);
  putIfPresent(json, "approvalApproved", approvalApproved);
  putIfPresent(json, "approvalDeclined", approvalDeclined);
  return json;
}

// Compares members pairwise through sameText and stops at the first pair that differs; how an
// unset member compares with an empty one is decided by sameText. A member left out of this chain
// would never make two contents unequal.
bool SDKTextContent::operator==(const SDKTextContent& other) const {
  return sameText(welcomeTitle, other.welcomeTitle) &&
         sameText(welcomeSubtitle, other.welcomeSubtitle) &&
         sameText(getStartedButton, other.getStartedButton) &&
         sameText(documentSelectionTitle, other.documentSelectionTitle) &&
         sameText(documentSelectionSubtitle, other.documentSelectionSubtitle) &&
         sameText(passportOption, other.passportOption) &&
         sameText(stateIdOption, other.stateIdOption) &&
         sameText(driverLicenseOption, other.driverLicenseOption) &&
         sameText(documentScanTitle, other.documentScanTitle) &&
         sameText(passportScanTitle, other.passportScanTitle) &&
         sameText(stateIdScanTitle, other.stateIdScanTitle) &&
         sameText(documentFrontInstruction, other.documentFrontInstruction) &&
         sameText(documentBackInstruction, other.documentBackInstruction) &&
         sameText(passportInstruction, other.passportInstruction) &&
         sameText(faceScanIntroTitle, other.faceScanIntroTitle) &&
         sameText(faceScanIntroSubtitle, other.faceScanIntroSubtitle) &&
         sameText(faceScanTitle, other.faceScanTitle) &&
         sameText(faceInstruction, other.faceInstruction) &&
         sameText(faceScanSearching, other.faceScanSearching) &&
         sameText(faceScanProcessing, other.faceScanProcessing) &&
         sameText(faceScanComplete, other.faceScanComplete) &&
         sameText(tipNoGlasses, other.tipNoGlasses) &&
         sameText(tipNoHat, other.tipNoHat) &&
         sameText(tipNoMask, other.tipNoMask) &&
         sameText(tipGoodLighting, other.tipGoodLighting) &&
         sameText(nfcScanTitle, other.nfcScanTitle) &&
         sameText(nfcScanInstruction, other.nfcScanInstruction) &&
         sameText(nfcScanReading, other.nfcScanReading) &&
         sameText(nfcScanComplete, other.nfcScanComplete) &&
         sameText(processingTitle, other.processingTitle) &&
         sameText(processingMessage, other.processingMessage) &&
         sameText(verificationProcessing, other.verificationProcessing) &&
         sameText(verificationSuccessTitle, other.verificationSuccessTitle) &&
         sameText(verificationSuccessMessage, other.verificationSuccessMessage) &&
         sameText(authenticationSuccessTitle, other.authenticationSuccessTitle) &&
         sameText(authenticationSuccessMessage, other.authenticationSuccessMessage) &&
         sameText(errorTitle, other.errorTitle) &&
         sameText(errorMessage, other.errorMessage) &&
         sameText(networkError, other.networkError) &&
         sameText(verificationFailed, other.verificationFailed) &&
         sameText(documentValidationError, other.documentValidationError) &&
         sameText(faceValidationError, other.faceValidationError) &&
         sameText(continueButton, other.continueButton) &&
         sameText(tryAgainButton, other.tryAgainButton) &&
         sameText(cancelButton, other.cancelButton) &&
         sameText(doneButton, other.doneButton) &&
         sameText(nextButton, other.nextButton) &&
         sameText(backButton, other.backButton) &&
         sameText(permissionCameraTitle, other.permissionCameraTitle) &&
         sameText(permissionCameraMessage, other.permissionCameraMessage) &&
         sameText(permissionSettingsButton, other.permissionSettingsButton) &&
         sameText(approvalRequestTitle, other.approvalRequestTitle) &&
         sameText(approvalPending, other.approvalPending) &&
         sameText(approvalApproved, other.approvalApproved) &&
         sameText(approvalDeclined, other.approvalDeclined);
}

}  // namespace Quellora
