/*
 * Decides which of two recognised MRZ lines is the name line and which is the document line, then
 * parses them with parsePassportMRZ. determineLineOrder scores each line with both scorers and
 * compares the four numbers, and parsePassportMRZWithLineOrder parses in that order, falling back
 * to the reverse order when the check digits fail. The log gets only scores, line lengths and
 * which input became the name line.
 */
#include "documents/MRZLineOrder.h"

#include <algorithm>

#include "documents/MRZText.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {

constexpr std::string_view kSource = "Passport";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

template <class Test>
size_t countOf(const std::vector<std::string_view>& characters, Test test) {
  return static_cast<size_t>(std::count_if(characters.begin(), characters.end(), test));
}

}  // namespace

// Sums independent points: 100 for a "P<" start, 50 for USA, CAN or GBR anywhere, 30 for five or
// more fillers and 20 for fifteen or more letters, minus 50 for a leading digit. A "P<USA" line
// with many fillers and letters scores 200.
int MRZLineOrder::scoreAsNameLine(std::string_view line) {
  const auto characters = MRZText::characters(line);
  int score = 0;
  if (startsWith(line, "P<")) score += 100;
  if (contains(line, "USA") || contains(line, "CAN") || contains(line, "GBR")) score += 50;
  if (countOf(characters, [](std::string_view c) { return c == "<"; }) >= 5) score += 30;
  if (!characters.empty() && MRZText::isNumeric(characters.front())) score -= 50;
  if (countOf(characters, [](std::string_view c) { return MRZText::isLetter(c); }) >= 15) score += 20;
  return score;
}

int MRZLineOrder::scoreAsDocumentLine(std::string_view line) {
  const auto characters = MRZText::characters(line);
  // The head is the first nine characters, or all of them on a shorter line, so the iterator never
  // runs past the end.
  const std::vector<std::string_view> head(characters.begin(), characters.begin() + std::min<size_t>(9, characters.size()));
  const auto isNumber = [](std::string_view c) { return MRZText::isNumeric(c); };
  int score = 0;
  const bool headIsNumbersAndFillers =
      std::all_of(head.begin(), head.end(), [&](std::string_view c) { return isNumber(c) || c == "<"; });
  // The 100 needs more than five digits as well, so an empty head or one made only of fillers
  // earns nothing even though all_of holds.
  if (headIsNumbersAndFillers && countOf(head, isNumber) > 5) score += 100;
  if (MRZText::hasSixDecimalDigits(line)) score += 50;
  // Matches M or F anywhere in the line, so a name line holding those letters earns these 30
  // points too.
  if (contains(line, "M") || contains(line, "F")) score += 30;
  if (countOf(characters, [](std::string_view c) { return c == "<"; }) <= 5) score += 20;
  if (countOf(characters, isNumber) >= 15) score += 40;
  // A "P<" start takes back 100 points and cancels a document-shaped head.
  if (startsWith(line, "P<")) score -= 100;
  return score;
}

MRZLineOrder::Lines MRZLineOrder::determineLineOrder(std::string_view line1, std::string_view line2) {
  logDebug("Determining MRZ line order...", kSource);
  const int name1 = scoreAsNameLine(line1), doc1 = scoreAsDocumentLine(line1);
  const int name2 = scoreAsNameLine(line2), doc2 = scoreAsDocumentLine(line2);
  logDebug("Line1 scores - Name: " + std::to_string(name1) + ", Document: " + std::to_string(doc1), kSource);
  logDebug("Line2 scores - Name: " + std::to_string(name2) + ", Document: " + std::to_string(doc2), kSource);
  // Line1 stays the name line if it scores best as a name line, and line2 becomes the name line if
  // it does. Otherwise the line with the higher document score becomes the document line, and ties
  // keep the given order. For example, name scores of 0 and 0 with document scores of 150 and 40
  // make line1 the document line, so the lines swap.
  const bool keep = name1 > name2 && name1 > doc1   ? true
                    : name2 > name1 && name2 > doc2 ? false
                    : doc1 > doc2                   ? false
                                                    : true;
  if (keep) return {std::string(line1), std::string(line2)};
  return {std::string(line2), std::string(line1)};
}

PassportMRZData MRZLineOrder::parsePassportMRZWithLineOrder(std::string_view line1, std::string_view line2) {
  // The document line is the chip's access key: lengths only in the log.
  logDebug("Attempting to parse MRZ with fallback - Line1 length: " + std::to_string(MRZText::characterCount(line1)) +
               ", Line2 length: " + std::to_string(MRZText::characterCount(line2)),
           kSource);
  const Lines lines = determineLineOrder(line1, line2);
  // Compares text rather than identity, so two equal lines always log "Line1".
  logDebug(std::string("Determined line order - Name line: ") + (lines.nameLine == line1 ? "Line1" : "Line2"), kSource);
  PassportMRZData determined = parsePassportMRZ(lines.nameLine, lines.documentLine);
  if (determined.isValid()) {
    logDebug("✓ MRZ parsing successful with determined line order", kSource);
    return determined;
  }
  logDebug("Primary parsing failed, trying reverse order", kSource);
  PassportMRZData reverse = parsePassportMRZ(lines.documentLine, lines.nameLine);
  if (reverse.isValid()) {
    logDebug("✓ MRZ parsing successful with reverse line order", kSource);
    return reverse;
  }
  logWarning("Both MRZ parsing attempts failed", kSource);
  // When both orders fail, the record from the scored order is returned, not the reversed one.
  return determined;
}

}  // namespace Quellora
