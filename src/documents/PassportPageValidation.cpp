// Passport::passportValidateForNFCScan: one camera frame of the data page.

#include <algorithm>

#include "capture/DocumentReader.h"
#include "capture/ImageQualityCheck.h"
#include "documents/MRZRepair.h"
#include "documents/MRZScoring.h"
#include "documents/MRZText.h"
#include "documents/Passport.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {

// Tag that every log call in this file passes as its source.
constexpr std::string_view kSource = "Passport";
// Returned for each failure tied to the MRZ lines: too few OCR lines, a short candidate, or an MRZ
// that fails its check.
constexpr std::string_view kPositionHint = "Position the text at the bottom of the passport in the yellow box";
// Both chosen lines need at least this many characters, so a 43-character candidate sends the user
// back to the position hint.
constexpr size_t kMRZLineLength = 44;
constexpr size_t kCandidateLines = 6;

// Logs a chosen line's character count and score, never its text.
void logSelectedLine(const std::string& name, const std::string& line, int score) {
  logDebug(name + " (length: " + std::to_string(MRZText::characterCount(line)) + ", score: " + std::to_string(score) + ")",
           kSource);
}

}  // namespace

std::string Passport::validateForNFCScan() {
  // Without a scan this returns a fixed message; otherwise the frame check below gives the answer.
  if (!passportScan()) return "Passport scan is not available. ";
  return passportValidateForNFCScan();
}

std::string Passport::passportValidateForNFCScan() {
  // The scan is read again here, so a direct call with no scan still ends at "No photo found".
  const auto scan = passportScan();
  const auto image = scan ? scan->capturedImage() : std::nullopt;
  if (!image) {
    logWarning("Let is failing. Is the scanned image set?", kSource);
    return "No photo found";
  }
  // Without an orientation the frame is read as the ID validators read it.
  const auto orientation = scan->exitOrientation().value_or(platform::imaging::Orientation::right);
  logDebug("Starting passport image analysis with face and document detection only (no barcode detection)", kSource);
  const auto analyzer = imageAnalyzer();
  if (!analyzer) return "Image analysis failed";
  const std::vector<DetectedObject> objects =
      analyzer->analyze(*image, orientation, std::vector{DetectionType::face, DetectionType::document});
  const auto faces = std::count_if(objects.begin(), objects.end(), [](const auto& o) { return o.type == "Face"; });
  const auto documents =
      std::count_if(objects.begin(), objects.end(), [](const auto& o) { return o.type == "Document"; });
  // A frame passes only with one or two faces and exactly one document; zero faces and three or
  // more get different messages.
  if (faces == 0) return "No photo found";
  if (faces >= 3) return "Capture is Invalid";
  if (documents != 1) return "No document found";

  const ImageCheckResult quality = analyzeImageQuality(*image, std::nullopt, 0.9f, 0.08f);
  if (!quality.isAcceptable) return quality.message;

  const auto read = DocumentReader(*image, orientation).ocrDocument();
  if (!read) {
    logDebug("OCR document reading failed", kSource);
    return "OCR failed";
  }
  const std::vector<std::string>& lines = read->extractedText;
  logDebug("Total OCR lines extracted: " + std::to_string(lines.size()), kSource);
  if (lines.size() < 2) {
    logDebug("Not enough lines for MRZ found in OCR results", kSource);
    return std::string(kPositionHint);
  }

  logDebug("Proceeding with enhanced MRZ line detection...", kSource);
  std::vector<Candidate> candidates = enhancedMRZScoring(lines, *image);
  // Highest score first; stable_sort keeps OCR order among equal scores, so the earlier of two
  // tied lines becomes first.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  // At least two candidates exist here, because lines.size() is 2 or more and each scored line
  // yields one candidate.
  const Candidate& first = candidates[0];
  const Candidate& second = candidates[1];
  // Line 2 is the chip's access key: lengths and scores only in the log.
  logSelectedLine("Selected MRZ Line 1", first.line, first.score);
  logSelectedLine("Selected MRZ Line 2", second.line, second.score);
  if (MRZText::characterCount(first.line) < kMRZLineLength || MRZText::characterCount(second.line) < kMRZLineLength) {
    return std::string(kPositionHint);
  }

  std::vector<std::string> rest;
  // Every OCR line equal to either chosen line is dropped, duplicates included; the candidates
  // hold repaired text, so a line that the repair changed stays in rest.
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(rest),
               [&](const std::string& line) { return line != first.line && line != second.line; });
  setExtractedTextMinusMRZ(std::move(rest));
  const auto mrz = MRZRepair::parsePassportMRZWithFallback(first.line, second.line);
  // The parse result is stored before its check, so a failed or empty parse replaces earlier MRZ
  // data.
  setPassportMRZData(mrz);
  if (!mrz || !mrz->isValid()) {
    logInfo("Failed MRZ hash check", kSource);
    return std::string(kPositionHint);
  }

  logDebug("Passed MRZ hash check", kSource);
  // Framing runs last, on the same detections and only after the MRZ passed; a returned hint ends
  // the check.
  if (auto hint = validatePassportFramingAndStability(objects, *image)) return *hint;
  logDebug("✓ Additional framing validation passed", kSource);
  return "Valid";
}

std::vector<Passport::Candidate> Passport::enhancedMRZScoring(const std::vector<std::string>& lines,
                                                              const platform::imaging::Image&) {
  // The country is detected from every OCR line, not only the scored ones, and it shapes each
  // score.
  const PassportCountryType country = MRZScoring::detectPassportCountry(lines);
  logDebug("Detected passport country: " + std::string(rawValue(country)), kSource);
  std::vector<Candidate> candidates;
  for (size_t i = lines.size() - std::min(kCandidateLines, lines.size()); i < lines.size(); ++i) {
    std::string repaired = MRZRepair::correctMRZOCRErrors(lines[i]);
    const int score = MRZScoring::enhancedScoreMRZString(repaired, country);
    candidates.push_back({std::move(repaired), score});
  }
  return candidates;
}

}  // namespace Quellora
