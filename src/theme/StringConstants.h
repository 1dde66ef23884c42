/*
 * Collects the fixed texts of the verification screens as static constexpr std::string_view
 * members of a struct that has no other members. Since C++17 such members are implicitly inline,
 * so including this header in many files gives one definition of each. Every view points at a
 * string literal with static storage duration, so none can dangle. Some entries are whole
 * sentences, some are fragments that start or end with a space, and some are fixed step counters,
 * scores or sample records.
 */
#pragma once

#include <string_view>

namespace Quellora {

// The fixed English texts of the screens, shown verbatim (never localised or
// themed). The sample data and the support number are the kit's own.
struct StringConstants {
  static constexpr std::string_view kLblContinue = "Continue";
  static constexpr std::string_view k = "";
  static constexpr std::string_view kLblStateId = "Goverment Photo ID";
  static constexpr std::string_view kMsgLayYourPhone = "Lay your phone flat on the passport photo page.";
  static constexpr std::string_view kMsgThisIsYourSc = "This is your scan result.";
  static constexpr std::string_view kLblNext = "Next";
  static constexpr std::string_view kLblVerifyNow = "Verify Now";
  static constexpr std::string_view kMsgAlignTheColor = "Align the colored frame with the edges of your document.";
  // Ends in a newline, so placing it before kMsgSampleClientData yields exactly
  // kMsgSampleMemberData, with the member number on its own first line.
  static constexpr std::string_view kLblSampleMemberNo = "100245873\n";
  static constexpr std::string_view kLblSelfie = "Selfie";
  static constexpr std::string_view kLblProcessing = "Processing...";
  // Seven newline-separated values that line up, line by line, with the seven labels of
  // kMsgMemberClient, from the member number down to the masked last field.
  static constexpr std::string_view kMsgSampleMemberData =
      "100245873\n5021\n310\n06.14.2026\njane.doe@example.com\n(555) 010-0199\n***-**-6789";
  // Step counters such as this, kLbl23, kLbl24, kLbl34 and kLbl33 are literal text, not computed
  // from a count, so a change in the number of steps means editing them by hand. The same holds
  // for the step counts written inside kMsgFollow3EasyS, kMsgFollow2Steps and kLbl3StepProcess.
  static constexpr std::string_view kLbl44 = "4/4";
  static constexpr std::string_view kMsgYouAreEnrolle = "You are enrolled.";
  static constexpr std::string_view kLblRiskScore = "Risk Score";
  // The curly quotes are written as universal character names, so the bytes stored depend on the
  // compiler's execution character set (UTF-8 under common settings).
  static constexpr std::string_view kMsgKeepAStraight =
      "Start your verification by scanning your face. See animation above for reference and when ready tap "
      "\u201CScan My Face\u201D.";
  static constexpr std::string_view kMsgRotationReminder = "Keep your phone upright and steady while scanning.";
  static constexpr std::string_view kMsgPlaceYourIpho = "Place your iPhone on the passport to read its chip.";
  static constexpr std::string_view kLblPassport = "Passport";
  static constexpr std::string_view kLblLogOut = "Log Out";
  static constexpr std::string_view kLblPassportChip = "Passport Chip";
  // Fragments like this one, kLblRead, kLblSelect, kLblReadyTo, kLblScan, kLblBeIn and kLblTakeA
  // end with a space, and kLblScanChip starts with one, so another word can follow or precede
  // without adding a separator.
  static constexpr std::string_view kMsgBestWayToSec2 = "Best way to secure your ";
  static constexpr std::string_view kMsgFocusOnTheDo = "Focus on the document and hold still.";
  static constexpr std::string_view kMsgFocusOnTheDocFront = "Focus on the front of the document and hold still.";
  static constexpr std::string_view kMsgFocusOnTheDocBack = "Focus on the back of the document and hold still.";
  static constexpr std::string_view kLblRead = "Read ";
  static constexpr std::string_view kLbl23 = "2/3";
  static constexpr std::string_view kMsgYourDocumentI = "Your document is out of view.";
  static constexpr std::string_view kUnableToFetch = "Unable to fetch data";
  static constexpr std::string_view kLbl24 = "2/4";
  static constexpr std::string_view kMsgPositionYourFace = "Position face in circle";
  // Same values as kMsgSampleMemberData without its first line, six lines in all.
  static constexpr std::string_view kMsgSampleClientData =
      "5021\n310\n06.14.2026\njane.doe@example.com\n(555) 010-0199\n***-**-6789";
  // kLblTrue and kTrue hold the same text, as do kLblScan2 and kLblScan3 and the two try-again
  // labels kLblTrySelfieAgain and kLblTryChipAgain. Each is a separate constant, so changing one
  // leaves its twin unchanged.
  static constexpr std::string_view kLblTrue = "true";
  static constexpr std::string_view kLblGetStarted = "Get Started";
  static constexpr std::string_view kMsgControlOfYour = "control of your data";
  static constexpr std::string_view kMsgBestWayToSec = "Best way to secure";
  static constexpr std::string_view kTrue = "true";
  static constexpr std::string_view kMsgBestWayToSec3 = "identity";
  static constexpr std::string_view kLblSampleFirst = "Jane ";
  static constexpr std::string_view kLblGoBack = "Go Back";
  static constexpr std::string_view kLblTakeASelfie = "Take a Selfie";
  static constexpr std::string_view kLblTrySelfieAgain = "Let's try again.";
  static constexpr std::string_view kLblTryChipIssue = "Trouble reading the chip?";
  static constexpr std::string_view kLblTryChipAgain = "Let's try again.";
  // Line breaks here are carriage returns (\r), not the \n used by the multi-line sample data; how
  // they render depends on the text view showing them.
  static constexpr std::string_view kMsgMoveYourHead = "Move head slowly \rin a small circle to \rcomplete all segments";
  static constexpr std::string_view kLblScanDocument = "Scan Document";
  static constexpr std::string_view kMsgBeInControlO = "Be in control of your data";
  static constexpr std::string_view kLblScanChip = " Scan Chip";
  static constexpr std::string_view kMsgSelectDocument = "Select the document you want to verify with.";
  static constexpr std::string_view kLblSelect = "Select ";
  static constexpr std::string_view kMsgSuccessfullyAu = "You have been successfully authenticated.";
  static constexpr std::string_view kLblReadyTo = "Ready to ";
  static constexpr std::string_view kLblScan = "Scan ";
  static constexpr std::string_view kLblBeIn = "Be in ";
  static constexpr std::string_view kMsgReadPassportC = "Read your passport chip with your phone.";
  static constexpr std::string_view kLblDocument = "Document";
  static constexpr std::string_view kMsgPositionFront = "Position the front of your ID inside the frame.";
  static constexpr std::string_view kMsgPositionPassportMRZ =
      "Position the passport photo page with its machine-readable zone inside the frame.";
  static constexpr std::string_view kMsgUseCameraToS = "Use the camera to scan your ID.";
  // Scores such as this, kLbl9899, kLbl98980 and kLblPersonSearchScore are fixed text, not
  // numbers, so anything shown from them is the same on every run and would need parsing before
  // any arithmetic.
  static constexpr std::string_view kLbl85 = "85";
  static constexpr std::string_view kMsgUseCameraToT = "Use the camera to take a picture of your passport.";
  // Seven labels, one per line, matched by position with the values in kMsgSampleMemberData.
  static constexpr std::string_view kMsgMemberClient = "Member #\nClient #\nGroup #\nDate of Verification\nEmail\nPhone\nSSN";
  static constexpr std::string_view kLblTakeA = "Take a ";
  static constexpr std::string_view kLblScanning = "Scanning...";
  static constexpr std::string_view kLblSampleFullName = "John Smith";
  static constexpr std::string_view kMsgFollow3EasyS =
      "Verify your Personal Identity in just 2 steps. Your information will not be stored, only used for identity "
      "verification.";
  static constexpr std::string_view kMsgFollow2Steps = "Follow these 2 steps to verify your identity.";
  static constexpr std::string_view kMsgPleaseSelectT = "Please select the type of document you want to verify.";
  static constexpr std::string_view kMsgChipReminder = "Keep your phone on the passport until the chip is read.";
  static constexpr std::string_view kMsgClickContinue = "Click Continue to proceed.";
  static constexpr std::string_view kLblScanStateId = "Validate Goverment Photo ID";
  static constexpr std::string_view kLblScanPassport = "Scan Passport";
  static constexpr std::string_view kMsgPleaseDoNotC =
      "Please do not close the application while we process your request. This can take up to a minute to "
      "process.";
  static constexpr std::string_view kLblTakeATour = "Take a Tour";
  static constexpr std::string_view kLblScan2 = "Scan";
  static constexpr std::string_view kLblScan3 = "Scan";
  static constexpr std::string_view kLblIdentity = "identity";
  static constexpr std::string_view kHttpFail = "HTTP request failed";
  static constexpr std::string_view kMsgNeedAValidSt = "You need a valid state ID to continue.";
  static constexpr std::string_view kMsgPositionBackO = "Position the back of your ID inside the frame.";
  static constexpr std::string_view kLblChip = "Chip";
  static constexpr std::string_view kMsgYouAreAuthent = "You are authenticated.";
  static constexpr std::string_view kLbl34 = "3/4";
  static constexpr std::string_view kLbl33 = "3/3";
  static constexpr std::string_view kLblReadyToScan = "Ready to Scan";
  static constexpr std::string_view kMsgFirstPosition = "First, position the front of your ID in the frame.";
  static constexpr std::string_view kMsgBackPosition = "Now position the back of your ID in the frame.";
  static constexpr std::string_view kLblSampleLast = "Doe";
  static constexpr std::string_view kMsgThisLastStep = "This is the last step.";
  static constexpr std::string_view kLblAuthenticate = "Authenticate";
  static constexpr std::string_view kMsgNeedAValidPa = "You need a valid passport to continue.";
  static constexpr std::string_view kLblDocumentType = "Document Type";
  static constexpr std::string_view kMsgTryToAvoidRe = "Try to avoid reflections and glare.";
  static constexpr std::string_view kMsgYourFaceIsOu = "Your face is out of view.";
  static constexpr std::string_view kInvalidUrl = "Invalid URL";
  static constexpr std::string_view kLbl3StepProcess = "3 Step Process";
  static constexpr std::string_view kMsgMemberNoSample = "Member # - 100245873";
  static constexpr std::string_view kMsgLocateTheChip = "Locate the chip on your passport, on its cover or on the photo page.";
  static constexpr std::string_view authenticationPassed = "Authentication Successful";
  static constexpr std::string_view authenticationFailed = "Authentication Unsuccessful";
  static constexpr std::string_view kMsgOtherInformati = "Other Information";
  static constexpr std::string_view kLblPersonalInfo = "Personal Info";
  static constexpr std::string_view kLblDocumentResult = "Document Result";
  static constexpr std::string_view kLblPass = "Pass";
  static constexpr std::string_view kLbl9899 = "98";
  static constexpr std::string_view kLbl98980 = "99";
  static constexpr std::string_view kMsgFaceMatchScor = "Face Match Score";
  static constexpr std::string_view kMsgDocumentScore = "Document Score";
  static constexpr std::string_view kMsgFaceSpoof = "Anti Spoofing Face Score";
  static constexpr std::string_view kLblRiskResult = "Risk Result";
  static constexpr std::string_view kLblPersonSearchScore = "66.83";
  static constexpr std::string_view kLblPersonSearchRating = "Medium";
  // PersonSearchScore and PersonSearchRating hold caption text, while the kLbl-prefixed pair with
  // similar names hold a fixed score and rating.
  static constexpr std::string_view PersonSearchScore = "Person Search Score";
  static constexpr std::string_view PersonSearchRating = "Person Search Rating";
  static constexpr std::string_view kLblBackgroundCheck = "Background Check";
  // Each positioning hint is named for the phone's state but holds the move that corrects it:
  // TooClose says move away, TooLow says move higher, OnLeft says move right, and so on for each
  // pair.
  static constexpr std::string_view kMsgPhoneTooClose = "Move phone away.";
  static constexpr std::string_view kMsgPhoneTooFar = "Move phone closer.";
  static constexpr std::string_view kMsgPhoneTooLow = "Move phone higher.";
  static constexpr std::string_view kMsgPhoneTooHigh = "Move phone lower.";
  static constexpr std::string_view kMsgPhoneOnLeft = "Move phone right.";
  static constexpr std::string_view kMsgPhoneOnRight = "Move phone left.";
  // The four face-turn hints carry only a direction; unlike the phone hints, each name matches the
  // direction in its text.
  static constexpr std::string_view kMsgTurnFaceUp = "Turn face up alittle";
  static constexpr std::string_view kMsgTurnFaceDown = "Turn face down alittle";
  static constexpr std::string_view kMsgTurnFaceRight = "Turn face right alitlle";
  static constexpr std::string_view kMsgTurnFaceLeft = "Turn face left alittle";
  static constexpr std::string_view kMsgCompleted = "Completed!";
  static constexpr std::string_view kMsgPleaseBlink = "Please Blink";
  // Both failure messages embed the support number as literal text, so it appears in two places
  // and a new number has to be changed in each.
  static constexpr std::string_view kMsgVerificationFailed =
      "We apologize, but verification is not possible at this time. Please contact support at 1-800-555-0142 for "
      "assistance.";
  static constexpr std::string_view kMsgApprovalRequestFailed =
      "We apologize, but approval request is not possible at this time. Please contact support at 1-800-555-0142 "
      "for assistance.";
  // Plain uppercase text; nothing in this header ties it to any build setting, so whether it is
  // shown is decided where it is used.
  static constexpr std::string_view kLblDeveloperMode = "DEVELOPER MODE";
};

}  // namespace Quellora
