#include "documents/PassportMRZData.h"

#include <algorithm>
#include <utility>

#include "documents/MRZText.h"

namespace Quellora {

namespace {

constexpr size_t kLineLength = 44;

// Inclusive at both ends: range(0, 8) gives the nine positions 0 through 8.
std::vector<size_t> range(size_t from, size_t to) {
  std::vector<size_t> positions;
  for (size_t i = from; i <= to; ++i) positions.push_back(i);
  return positions;
}

std::optional<int> decimalValue(std::string_view text) {
  // At most nine digits keeps the value within int's range. A "<" or any non-digit gives no value,
  // so a filler check digit fails wherever it is parsed.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The pieces of a name part between fillers, joined with one blank.
std::string joinedPieces(std::string_view part) {
  std::string joined;
  size_t start = 0;
  // The loop runs while start <= size so that the last piece is taken. Empty runs between fillers
  // are skipped, so "JOHN<PAUL<<<<" becomes "JOHN PAUL" with no extra blanks.
  while (start <= part.size()) {
    const size_t end = std::min(part.find('<', start), part.size());
    if (end > start) {
      if (!joined.empty()) joined += ' ';
      joined += part.substr(start, end - start);
    }
    start = end + 1;
  }
  return joined;
}

std::string replaceAll(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

}  // namespace

PassportMRZData::PassportMRZData(std::optional<std::string> documentType, std::optional<std::string> issuingCountry,
                                 std::optional<std::string> surname, std::optional<std::string> givenNames,
                                 std::optional<std::string> passportNumber, std::optional<std::string> nationality,
                                 std::optional<std::string> dateOfBirth, std::optional<std::string> sex,
                                 std::optional<std::string> dateOfExpiry, std::optional<std::string> personalNumber,
                                 std::optional<std::string> finalCheckDigit, std::string line1, std::string line2,
                                 std::string line2CheckDigit)
    : documentType_(std::move(documentType)),
      issuingCountry_(std::move(issuingCountry)),
      surname_(std::move(surname)),
      givenNames_(std::move(givenNames)),
      passportNumber_(std::move(passportNumber)),
      nationality_(std::move(nationality)),
      dateOfBirth_(std::move(dateOfBirth)),
      sex_(std::move(sex)),
      dateOfExpiry_(std::move(dateOfExpiry)),
      personalNumber_(std::move(personalNumber)),
      finalCheckDigit_(std::move(finalCheckDigit)),
      line1_(std::move(line1)),
      line2_(std::move(line2)),
      line2CheckDigit_(std::move(line2CheckDigit)) {}

// Each position list is a function static: it is built on the first call and returned by reference
// afterwards.
const std::vector<size_t>& PassportMRZData::indicesPassportNumber() {
  static const std::vector<size_t> indices = range(0, 8);
  return indices;
}

const std::vector<size_t>& PassportMRZData::indicesDateOfBirth() {
  static const std::vector<size_t> indices = range(13, 18);
  return indices;
}

const std::vector<size_t>& PassportMRZData::indicesDateOfExpiry() {
  static const std::vector<size_t> indices = range(21, 26);
  return indices;
}

const std::vector<size_t>& PassportMRZData::indicesPersonalNumber() {
  static const std::vector<size_t> indices = range(28, 41);
  return indices;
}

const std::vector<size_t>& PassportMRZData::indicesComposite() {
  // The composite covers the number with its check digit (0–9), the birth date with its digit
  // (13–19), and the expiry date through the optional data and its digit (21–42). It skips
  // nationality (10–12) and sex (20).
  static const std::vector<size_t> indices = [] {
    std::vector<size_t> all = range(0, 9);
    for (size_t i : range(13, 19)) all.push_back(i);
    for (size_t i : range(21, 42)) all.push_back(i);
    return all;
  }();
  return indices;
}

bool PassportMRZData::isValid() const {
  // Only the document line takes part; a longer line keeps its fields at the
  // start and its final check digit last. Its characters must all be of the
  // MRZ alphabet, so a key is never made of misread ones.
  if (line2_.size() < kLineLength || !MRZText::isMRZText(line2_)) return false;
  const std::string_view line = line2_;
  // Doc 9303 allows a filler check digit when the optional data is all fillers.
  const bool emptyOptionalData = line.substr(28, 15) == std::string(15, '<');
  return validateCheckDigit(line, line.substr(9, 1), indicesPassportNumber()) &&
         validateCheckDigit(line, line.substr(27, 1), indicesDateOfExpiry()) &&
         validateCheckDigit(line, line.substr(19, 1), indicesDateOfBirth()) &&
         (emptyOptionalData || validateCheckDigit(line, line.substr(42, 1), indicesPersonalNumber())) &&
         validateCheckDigit(line, line2CheckDigit_, indicesComposite());
}

std::optional<std::string> PassportMRZData::mrzKeyForRFID() const {
  // The appended digits are recomputed, but the three fields are cut at the same positions isValid
  // has just checked, so they equal the line's digits. For example, the number "123456789" has a
  // weighted sum of 147, so "7" is appended.
  if (!isValid() || !passportNumber_ || !dateOfBirth_ || !dateOfExpiry_) return std::nullopt;
  std::string key;
  for (const std::string* field : {&*passportNumber_, &*dateOfBirth_, &*dateOfExpiry_}) {
    key += *field;
    key += static_cast<char>('0' + calculateCheckDigit(*field));
  }
  return key;
}

int mrzValue(std::string_view character) {
  // Multi-character input, "<" and lowercase letters all count as 0.
  if (character.size() != 1) return 0;
  const char c = character[0];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 0;
}

int calculateCheckDigit(std::string_view text) {
  static constexpr int kWeights[] = {7, 3, 1};
  int sum = 0;
  size_t position = 0;
  // The weights cycle by character position, not by byte. For "520727", 5·7 + 2·3 + 0·1 + 7·7 +
  // 2·3 + 7·1 = 103, so the digit is 3.
  for (const auto& character : MRZText::characters(text)) sum += mrzValue(character) * kWeights[position++ % 3];
  return sum % 10;
}

bool validateCheckDigit(std::string_view line, std::string_view checkDigit, const std::vector<size_t>& indices) {
  static constexpr int kWeights[] = {7, 3, 1};
  const auto characters = MRZText::characters(line);
  int sum = 0;
  size_t position = 0;
  for (size_t index : indices) {
    // A position past the end of the line fails the check instead of reading out of range.
    if (index >= characters.size()) return false;
    sum += mrzValue(characters[index]) * kWeights[position++ % 3];
  }
  const auto digit = decimalValue(checkDigit);
  return digit && *digit == sum % 10;
}

std::string correctMRZNameErrors(std::string_view name) {
  static constexpr std::pair<char, char> kDigitToLetter[] = {{'8', 'B'}, {'0', 'O'}, {'1', 'I'}, {'5', 'S'}, {'6', 'G'},
                                                            {'2', 'Z'}, {'3', 'E'}, {'4', 'A'}, {'7', 'T'}, {'9', 'G'}};
  std::string repaired(name);
  // The replacements are applied one after another over the whole name, and no letter is turned
  // back into a digit, so "J0HN5" becomes "JOHNS". Both "6" and "9" become "G".
  for (const auto& [digit, letter] : kDigitToLetter) repaired = replaceAll(std::move(repaired), digit, letter);
  return repaired;
}

namespace {
// A state code holds letters only: the digits text recognition reads for them.
std::string stateCode(std::string_view code) {
  // Only these four digits are repaired, so "U5A" becomes "USA"; any other digit stays as read.
  static constexpr std::pair<char, char> kDigitToLetter[] = {{'0', 'O'}, {'1', 'I'}, {'5', 'S'}, {'8', 'B'}};
  std::string repaired(code);
  for (const auto& [digit, letter] : kDigitToLetter) repaired = replaceAll(std::move(repaired), digit, letter);
  return repaired;
}
}  // namespace

PassportMRZData parsePassportMRZ(std::string_view line1, std::string_view line2) {
  using MRZText::characterSlice;
  // The name field runs from position 5 for 39 characters. It is repaired before the split, which
  // is safe because no digit is ever turned into "<".
  const std::string name = correctMRZNameErrors(characterSlice(line1, 5, 39));
  // Surname and given names part at the first "<<"; single fillers separate words.
  const size_t split = name.find("<<");
  const std::string surname = joinedPieces(std::string_view(name).substr(0, split));
  // Without "<<", the whole field becomes the surname and the given names are empty.
  const std::string givenNames = split == std::string::npos ? "" : joinedPieces(std::string_view(name).substr(split + 2));
  const size_t line2Length = MRZText::characterCount(line2);
  const std::string last = line2Length == 0 ? "" : characterSlice(line2, line2Length - 1, 1);
  return PassportMRZData(characterSlice(line1, 0, 1), stateCode(characterSlice(line1, 2, 3)), surname, givenNames,
                         characterSlice(line2, 0, 9), stateCode(characterSlice(line2, 10, 3)), characterSlice(line2, 13, 6),
                         characterSlice(line2, 20, 1), characterSlice(line2, 21, 6), characterSlice(line2, 28, 14), last,
                         std::string(line1), std::string(line2), last);
}

}  // namespace Quellora
