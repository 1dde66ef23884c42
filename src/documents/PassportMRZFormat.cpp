// Passport::validateMRZFormat: a photo's MRZ format on its own.

#include <algorithm>

#include "capture/DocumentReader.h"
#include "documents/MRZScoring.h"
#include "documents/MRZText.h"
#include "documents/Passport.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {
constexpr std::string_view kSource = "Passport";
constexpr size_t kCandidateLines = 10;
constexpr size_t kAlignedLength = 30;
}  // namespace

Passport::MRZFormatCheck Passport::validateMRZFormat(const platform::imaging::Image& image,
                                                     platform::imaging::Orientation orientation) {
  // A failed read and fewer than two lines give different hints, so "no text" can be told apart
  // from too little text.
  const auto read = DocumentReader(image, orientation).ocrDocument();
  if (!read) {
    logDebug("OCR document reading failed completely in validateMRZFormat", kSource);
    return {false, "No text detected"};
  }
  const std::vector<std::string>& lines = read->extractedText;
  logDebug("Total OCR extracted lines in validateMRZFormat: " + std::to_string(lines.size()), kSource);
  if (lines.size() < 2) {
    logDebug("Not enough lines detected for MRZ (need at least 2) in validateMRZFormat", kSource);
    return {false, "No MRZ text detected"};
  }
  std::vector<std::pair<std::string, int>> candidates;
  // Only the last ten lines are scored; with fewer lines, all of them are.
  for (size_t i = lines.size() - std::min(kCandidateLines, lines.size()); i < lines.size(); ++i) {
    candidates.emplace_back(lines[i], MRZScoring::scoreMRZString(lines[i]));
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  logDebug("Top MRZ candidate score: " + std::to_string(candidates[0].second), kSource);
  const std::string& line1 = candidates[0].first;
  const std::string& line2 = candidates[1].first;
  const size_t length1 = MRZText::characterCount(line1), length2 = MRZText::characterCount(line2);
  // Lengths only: line 2 may be the chip's access key.
  logDebug("Selected MRZ Line 1 (validateMRZFormat) (length: " + std::to_string(length1) + ")", kSource);
  logDebug("Selected MRZ Line 2 (validateMRZFormat) (length: " + std::to_string(length2) + ")", kSource);
  const bool bothHaveFillers = line1.find('<') != std::string::npos && line2.find('<') != std::string::npos;
  // Two 44-character lines already pass this length test, so the parse below is reached only when
  // one of the lines lacks a "<".
  if (bothHaveFillers && length1 >= kAlignedLength && length2 >= kAlignedLength) return {true, "MRZ aligned"};
  if (length1 == 44 && length2 == 44 && parsePassportMRZ(line1, line2).isValid()) return {true, "Valid MRZ format"};
  return {false, "Align MRZ text"};
}

}  // namespace Quellora
