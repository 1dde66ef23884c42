/*
 * Rewrites MRZ lines as text recognition returns them toward the 44-character TD3 shape by
 * table-driven substitution, then retries parsing over repaired and swapped lines.
 * correctMRZOCRErrors is the normal pass, and applyAggressiveOCRCorrection runs it first and then
 * adds letter and mark tables. Lines starting "P<" are handled as name lines and never get the
 * digit repairs of document lines. parsePassportMRZWithFallback always parses the lines as given
 * before it tries any repair.
 */
#include "documents/MRZRepair.h"

#include <utility>
#include <vector>

#include "documents/MRZText.h"
#include "quellora/LogManager.h"

namespace Quellora {

namespace {

constexpr std::string_view kSource = "Passport";
// The character count of a TD3 line, used for padding, cutting and the exact-length checks.
constexpr size_t kLineLength = 44;

using Replacements = std::vector<std::pair<std::string_view, std::string_view>>;

// Filler look-alikes of the normal pass.
const Replacements kFillerLookAlikes = {{"\xC2\xAB", "<"},     {"\xE2\x80\xB9", "<"}, {"\xE2\x80\xBA", "<"},
                                        {"\xE3\x80\x88", "<"}, {"\xE3\x80\x89", "<"}, {"-", "<"},
                                        {"_", "<"},            {"&", "<"}};
// Letters that text recognition reads for digits.
const Replacements kDigitLookAlikes = {{"S", "5"}, {"O", "0"}, {"I", "1"}, {"Z", "2"}, {"B", "8"}, {"G", "6"}};
// The strong pass's letters, then its marks.
const Replacements kStrongLetters = {{"S", "5"}, {"s", "5"}, {"O", "0"}, {"o", "0"}, {"I", "1"},
                                     {"l", "1"}, {"B", "8"}, {"G", "6"}, {"Z", "2"}};
const Replacements kStrongMarks = {{":", "<"}, {";", "<"}, {".", "<"}, {",", "<"},
                                   {"|", "<"}, {"!", "<"}, {"\xE2\x80\x96", "<"}, {"\xE2\x88\xA5", "<"}};

// Each table entry is applied to the whole output of the previous entry, so later entries see
// earlier replacements. The search resumes after each match, so an inserted replacement is never
// matched again by the same entry. For example, {"S","5"} turns "SS<" into "55<".
std::string replaced(std::string line, const Replacements& table) {
  for (const auto& [from, to] : table) {
    std::string result;
    size_t start = 0;
    for (size_t found; (found = line.find(from, start)) != std::string::npos; start = found + from.size()) {
      result.append(line, start, found - start).append(to);
    }
    line = result.append(line, start);
  }
  return line;
}

bool startsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// Line 2 positions that hold only digits: the document number's check digit,
// both dates with theirs, and the last two check digits.
bool isNumericPosition(size_t position) {
  // Positions are zero-based character indexes of the 44-character line, so 9 is the tenth
  // character.
  return position == 9 || (position >= 13 && position <= 19) || (position >= 21 && position <= 27) || position >= 42;
}

std::string digitsAtNumericPositions(std::string_view line) {
  // Works on characters rather than bytes, so a multi-byte character still takes up one position.
  auto characters = MRZText::characters(line);
  std::string result;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (isNumericPosition(i)) {
      // Only the positions accepted by isNumericPosition are changed, so an "O" at index 13
      // becomes "0" while letters in the document number and nationality stay.
      result += replaced(std::string(characters[i]), kDigitLookAlikes);
    } else {
      result += characters[i];
    }
  }
  return result;
}

// "P<USA" and the rest with anything but A-Z and "<" turned into "<".
std::string formattedUSNameLine(std::string_view line, std::optional<size_t> restLength) {
  const auto characters = MRZText::characters(line);
  // The first five bytes are copied as they are, because callers pass only lines starting "P<USA",
  // which are five one-byte characters.
  std::string result(line.substr(0, 5));
  size_t kept = 0;
  // With restLength the loop stops after that many characters; without it, the loop runs to the
  // end of the line.
  for (size_t i = 5; i < characters.size() && (!restLength || kept < *restLength); ++i, ++kept) {
    std::string_view c = characters[i];
    result += c.size() == 1 && ((c[0] >= 'A' && c[0] <= 'Z') || c[0] == '<') ? c : std::string_view("<");
  }
  // Makes up any shortfall with "<" so the result reaches five plus restLength characters.
  if (restLength) result.append(*restLength - kept, '<');
  return result;
}

}  // namespace

std::string MRZRepair::correctMRZOCRErrors(std::string_view line) {
  std::string repaired = replaced(std::string(line), kFillerLookAlikes);
  const size_t length = MRZText::characterCount(repaired);
  // Name lines return before the length fitting and digit repair meant for document lines.
  if (startsWith(repaired, "P<")) {
    // A US name line of 44 or more characters is cut to 44 and cleaned, while a shorter one or
    // another country's line comes back with only the filler fixes.
    return startsWith(repaired, "P<USA") && length >= kLineLength ? formattedUSNameLine(repaired, kLineLength - 5)
                                                                   : repaired;
  }
  // Only lines within a few characters of 44 are fitted: a 40-character line gains four fillers,
  // and a 46-character line loses its last two.
  if (length >= 40 && length <= 46) repaired = cleanDocumentNumberLine(repaired);
  // The digit repair needs exactly 44 characters so that the positions line up, and any other
  // length skips it.
  return MRZText::characterCount(repaired) == kLineLength ? digitsAtNumericPositions(repaired) : repaired;
}

std::string MRZRepair::cleanDocumentNumberLine(std::string_view line) {
  const size_t length = MRZText::characterCount(line);
  // Cuts by characters rather than bytes, so a multi-byte character is never split.
  if (length > kLineLength) return MRZText::characterSlice(line, 0, kLineLength);
  return std::string(line) + std::string(kLineLength - length, '<');
}

std::string MRZRepair::applyAggressiveOCRCorrection(std::string_view line) {
  std::string repaired = correctMRZOCRErrors(line);
  // Name lines get only the mark table, since the letter table would turn name letters such as S
  // and O into digits.
  if (startsWith(repaired, "P<")) return ensureProperNameLineFormat(replaced(std::move(repaired), kStrongMarks));
  // Letters are replaced first and marks second, over every position, so both "O" and lower-case
  // "o" in a document number become "0".
  repaired = replaced(replaced(std::move(repaired), kStrongLetters), kStrongMarks);
  return MRZText::characterCount(repaired) == kLineLength ? ensureProperDocumentLineFormat(repaired) : repaired;
}

std::string MRZRepair::ensureProperNameLineFormat(std::string_view line) {
  if (!startsWith(line, "P<USA") || MRZText::characterCount(line) != kLineLength) return std::string(line);
  return formattedUSNameLine(line, std::nullopt);
}

// Returns the line unchanged; it is called only on 44-character lines.
std::string MRZRepair::ensureProperDocumentLineFormat(std::string_view line) { return std::string(line); }

std::optional<PassportMRZData> MRZRepair::parsePassportMRZWithFallback(std::string_view nameLine,
                                                                        std::string_view documentLine) {
  PassportMRZData first = parsePassportMRZ(nameLine, documentLine);
  if (first.isValid()) {
    logDebug("MRZ parsed successfully on first attempt", kSource);
    return first;
  }
  const std::string repairedName = applyAggressiveOCRCorrection(nameLine);
  const std::string repairedDocument = applyAggressiveOCRCorrection(documentLine);
  // All three parses run before any is checked, and the order of the array sets their priority.
  const std::pair<PassportMRZData, std::string_view> attempts[] = {
      {parsePassportMRZ(repairedName, repairedDocument), "MRZ parsed successfully after OCR correction"},
      {parsePassportMRZ(documentLine, nameLine), "MRZ parsed successfully after line swap"},
      {parsePassportMRZ(repairedDocument, repairedName), "MRZ parsed successfully after line swap and correction"},
  };
  for (const auto& [mrz, message] : attempts) {
    if (mrz.isValid()) {
      logDebug(message, kSource);
      return mrz;
    }
  }
  logDebug("All MRZ parsing attempts failed", kSource);
  // Both exits return a record, so the optional is always filled; on total failure it holds the
  // unrepaired first parse.
  return first;
}

}  // namespace Quellora
