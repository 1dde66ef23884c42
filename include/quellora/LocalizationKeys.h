/*
 * Defines, as compile-time string_view constants on one struct, the fixed set of keys under which
 * host-customisable texts are looked up, with allKeys() to list them and isValidKey() to test a
 * candidate against that list. The constants carry no text of their own: the text for a key comes
 * from LocalizationManager's lookup chain, which ends with the key itself when nothing else
 * matches. Because allKeys() follows declaration order, where a constant sits in this struct
 * decides its position in that list.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quellora/Export.h"

namespace Quellora {

// The keys of the host-customisable texts: each is its constant's name in lower
// snake case ("permissionNFCTitle" is "permission_nfc_title").
struct QUELLORA_API LocalizationKeys {
  // Each value is a string literal with static storage, so the string_view never dangles and can
  // be used in constant expressions.
  static constexpr std::string_view welcomeTitle = "welcome_title";
  static constexpr std::string_view welcomeSubtitle = "welcome_subtitle";
  static constexpr std::string_view welcomeMessage = "welcome_message";
  // getStartedButton and startButton are separate keys, so overriding the text for one leaves the
  // other's text unchanged.
  static constexpr std::string_view getStartedButton = "get_started_button";
  static constexpr std::string_view startButton = "start_button";
  static constexpr std::string_view documentSelectionTitle = "document_selection_title";
  static constexpr std::string_view documentSelectionSubtitle = "document_selection_subtitle";
  static constexpr std::string_view selectDocumentType = "select_document_type";
  // The option keys are distinct from the bare document names passport, state_id and
  // driver_license further down, so each must be overridden on its own.
  static constexpr std::string_view passportOption = "passport_option";
  static constexpr std::string_view stateIdOption = "state_id_option";
  static constexpr std::string_view driverLicenseOption = "driver_license_option";
  static constexpr std::string_view documentScanTitle = "document_scan_title";
  static constexpr std::string_view passportScanTitle = "passport_scan_title";
  static constexpr std::string_view stateIdScanTitle = "state_id_scan_title";
  static constexpr std::string_view driverLicenseScanTitle = "driver_license_scan_title";
  // Front and back instructions are separate keys from passportInstruction, so a two-sided
  // document and a passport can show different guidance.
  static constexpr std::string_view documentFrontInstruction = "document_front_instruction";
  static constexpr std::string_view documentBackInstruction = "document_back_instruction";
  static constexpr std::string_view passportInstruction = "passport_instruction";
  static constexpr std::string_view positionDocument = "position_document";
  static constexpr std::string_view holdSteady = "hold_steady";
  static constexpr std::string_view capturing = "capturing";
  static constexpr std::string_view faceScanIntroTitle = "face_scan_intro_title";
  static constexpr std::string_view faceScanIntroSubtitle = "face_scan_intro_subtitle";
  static constexpr std::string_view faceScanTitle = "face_scan_title";
  static constexpr std::string_view faceInstruction = "face_instruction";
  static constexpr std::string_view faceScanSearching = "face_scan_searching";
  static constexpr std::string_view faceScanProcessing = "face_scan_processing";
  static constexpr std::string_view faceScanComplete = "face_scan_complete";
  static constexpr std::string_view positionFace = "position_face";
  static constexpr std::string_view lookAtCamera = "look_at_camera";
  // The tip keys share the "tip_" prefix only by convention: isValidKey matches whole keys, so the
  // prefix alone is never a valid key.
  static constexpr std::string_view tipNoGlasses = "tip_no_glasses";
  static constexpr std::string_view tipNoHat = "tip_no_hat";
  static constexpr std::string_view tipNoMask = "tip_no_mask";
  static constexpr std::string_view tipGoodLighting = "tip_good_lighting";
  static constexpr std::string_view tipNeutralExpression = "tip_neutral_expression";
  static constexpr std::string_view tipRemoveObstructions = "tip_remove_obstructions";
  // The NFC scan keys follow the flow from title through reading to complete or failed, each as
  // its own key.
  static constexpr std::string_view nfcScanTitle = "nfc_scan_title";
  static constexpr std::string_view nfcScanSubtitle = "nfc_scan_subtitle";
  static constexpr std::string_view nfcScanInstruction = "nfc_scan_instruction";
  static constexpr std::string_view nfcScanReading = "nfc_scan_reading";
  static constexpr std::string_view nfcScanComplete = "nfc_scan_complete";
  static constexpr std::string_view nfcScanFailed = "nfc_scan_failed";
  static constexpr std::string_view holdPhoneToPassport = "hold_phone_to_passport";
  static constexpr std::string_view keepPhoneSteady = "keep_phone_steady";
  static constexpr std::string_view processingTitle = "processing_title";
  static constexpr std::string_view processingMessage = "processing_message";
  static constexpr std::string_view verificationProcessing = "verification_processing";
  static constexpr std::string_view analyzingDocument = "analyzing_document";
  static constexpr std::string_view analyzingFace = "analyzing_face";
  static constexpr std::string_view pleaseWait = "please_wait";
  // LocalizationManager holds only 62 built-in English texts, fewer than the keys here, so some
  // keys may resolve only through an override, the tables, the caller's fallback or the key
  // itself.
  static constexpr std::string_view verificationSuccessTitle = "verification_success_title";
  static constexpr std::string_view verificationSuccessMessage = "verification_success_message";
  static constexpr std::string_view authenticationSuccessTitle = "authentication_success_title";
  static constexpr std::string_view authenticationSuccessMessage = "authentication_success_message";
  static constexpr std::string_view successTitle = "success_title";
  static constexpr std::string_view successMessage = "success_message";
  // errorTitle and errorMessage are generic keys, while the specific failure keys that follow are
  // separate, so overriding the generic texts does not change them.
  static constexpr std::string_view errorTitle = "error_title";
  static constexpr std::string_view errorMessage = "error_message";
  static constexpr std::string_view networkError = "network_error";
  static constexpr std::string_view verificationFailed = "verification_failed";
  static constexpr std::string_view authenticationFailed = "authentication_failed";
  static constexpr std::string_view documentValidationError = "document_validation_error";
  static constexpr std::string_view faceValidationError = "face_validation_error";
  static constexpr std::string_view nfcReadError = "nfc_read_error";
  static constexpr std::string_view documentNotClear = "document_not_clear";
  static constexpr std::string_view documentNotRecognized = "document_not_recognized";
  static constexpr std::string_view faceNotDetected = "face_not_detected";
  static constexpr std::string_view faceNotClear = "face_not_clear";
  // The button keys end in "_button"; the short forms cancel, retry and skip further down are
  // different keys, and isValidKey accepts both forms.
  static constexpr std::string_view continueButton = "continue_button";
  static constexpr std::string_view tryAgainButton = "try_again_button";
  static constexpr std::string_view retryButton = "retry_button";
  static constexpr std::string_view cancelButton = "cancel_button";
  static constexpr std::string_view doneButton = "done_button";
  static constexpr std::string_view nextButton = "next_button";
  static constexpr std::string_view backButton = "back_button";
  static constexpr std::string_view skipButton = "skip_button";
  static constexpr std::string_view submitButton = "submit_button";
  static constexpr std::string_view permissionCameraTitle = "permission_camera_title";
  static constexpr std::string_view permissionCameraMessage = "permission_camera_message";
  // An acronym is lowered as one word, so NFC becomes "nfc" rather than "n_f_c"; splitting a
  // constant's name at every capital would give a key that isValidKey rejects.
  static constexpr std::string_view permissionNFCTitle = "permission_nfc_title";
  static constexpr std::string_view permissionNFCMessage = "permission_nfc_message";
  static constexpr std::string_view permissionSettingsButton = "permission_settings_button";
  static constexpr std::string_view permissionDenied = "permission_denied";
  // The approval keys overlap in meaning with the status words at the end, but "approval_pending"
  // and "pending" are distinct keys.
  static constexpr std::string_view approvalRequestTitle = "approval_request_title";
  static constexpr std::string_view approvalRequestMessage = "approval_request_message";
  static constexpr std::string_view approvalPending = "approval_pending";
  static constexpr std::string_view approvalApproved = "approval_approved";
  static constexpr std::string_view approvalDeclined = "approval_declined";
  static constexpr std::string_view waitingForApproval = "waiting_for_approval";
  // The step keys label the stages of the flow; stepNFCRead follows the same acronym rule as
  // "step_nfc_read".
  static constexpr std::string_view stepDocumentScan = "step_document_scan";
  static constexpr std::string_view stepFaceScan = "step_face_scan";
  static constexpr std::string_view stepNFCRead = "step_nfc_read";
  static constexpr std::string_view stepReview = "step_review";
  static constexpr std::string_view stepComplete = "step_complete";
  // The bare document names differ from the option and scan-title keys above, for example
  // "passport" against "passport_option".
  static constexpr std::string_view passport = "passport";
  static constexpr std::string_view stateId = "state_id";
  static constexpr std::string_view driverLicense = "driver_license";
  static constexpr std::string_view identityCard = "identity_card";
  // isValidKey needs an exact match, so "OK" or "Cancel" fails where "ok" and "cancel" pass.
  static constexpr std::string_view loading = "loading";
  static constexpr std::string_view cancel = "cancel";
  static constexpr std::string_view ok = "ok";
  static constexpr std::string_view yes = "yes";
  static constexpr std::string_view no = "no";
  static constexpr std::string_view close = "close";
  static constexpr std::string_view retry = "retry";
  static constexpr std::string_view skip = "skip";
  // The relative-time keys are four separate entries, one for each unit of elapsed time.
  static constexpr std::string_view justNow = "just_now";
  static constexpr std::string_view minutesAgo = "minutes_ago";
  static constexpr std::string_view hoursAgo = "hours_ago";
  static constexpr std::string_view daysAgo = "days_ago";
  static constexpr std::string_view pending = "pending";
  static constexpr std::string_view approved = "approved";
  static constexpr std::string_view declined = "declined";
  static constexpr std::string_view processing = "processing";
  // This is the last of the 115 declarations that allKeys() counts, so a constant added after it
  // appears at the end of that list.
  static constexpr std::string_view complete = "complete";
  // The 115 keys in declaration order; a new list on every call.
  static std::vector<std::string> allKeys();
  // Exact match against allKeys().
  static bool isValidKey(std::string_view key);
};

}  // namespace Quellora
