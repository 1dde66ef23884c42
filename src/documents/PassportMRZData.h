#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quellora {

// The machine-readable zone of a passport data page (two TD3 lines) as the
// camera read it, with the check digits that judge it. An immutable value.
class PassportMRZData {
 public:
  PassportMRZData(std::optional<std::string> documentType, std::optional<std::string> issuingCountry,
                  std::optional<std::string> surname, std::optional<std::string> givenNames,
                  std::optional<std::string> passportNumber, std::optional<std::string> nationality,
                  std::optional<std::string> dateOfBirth, std::optional<std::string> sex,
                  std::optional<std::string> dateOfExpiry, std::optional<std::string> personalNumber,
                  std::optional<std::string> finalCheckDigit, std::string line1, std::string line2,
                  std::string line2CheckDigit);

  const std::optional<std::string>& documentType() const { return documentType_; }
  const std::optional<std::string>& issuingCountry() const { return issuingCountry_; }
  const std::optional<std::string>& surname() const { return surname_; }
  const std::optional<std::string>& givenNames() const { return givenNames_; }
  const std::optional<std::string>& passportNumber() const { return passportNumber_; }
  const std::optional<std::string>& nationality() const { return nationality_; }
  const std::optional<std::string>& dateOfBirth() const { return dateOfBirth_; }
  const std::optional<std::string>& sex() const { return sex_; }
  const std::optional<std::string>& dateOfExpiry() const { return dateOfExpiry_; }
  const std::optional<std::string>& personalNumber() const { return personalNumber_; }
  const std::optional<std::string>& finalCheckDigit() const { return finalCheckDigit_; }
  const std::string& line1() const { return line1_; }
  const std::string& line2() const { return line2_; }
  const std::string& line2CheckDigit() const { return line2CheckDigit_; }

  // Positions of line 2 that each check digit guards.
  static const std::vector<size_t>& indicesPassportNumber();
  static const std::vector<size_t>& indicesDateOfBirth();
  static const std::vector<size_t>& indicesDateOfExpiry();
  static const std::vector<size_t>& indicesPersonalNumber();
  static const std::vector<size_t>& indicesComposite();

  // Line 2 is 44 characters of the MRZ alphabet and all five of its check digits
  // hold (a "<" check digit over an all-filler optional data field counts 0);
  // line 1 is 44 to 52 characters of the MRZ alphabet and blanks.
  bool isValid() const;
  // Document number, date of birth and date of expiry, each followed by its
  // check digit: the key the chip's access keys derive from. Absent unless valid.
  std::optional<std::string> mrzKeyForRFID() const;

 private:
  std::optional<std::string> documentType_, issuingCountry_, surname_, givenNames_, passportNumber_, nationality_,
      dateOfBirth_, sex_, dateOfExpiry_, personalNumber_, finalCheckDigit_;
  std::string line1_, line2_, line2CheckDigit_;
};

// ICAO 9303 value of one character: digits 0-9, A-Z 10-35, anything else 0.
int mrzValue(std::string_view character);
// The 7-3-1 weighted check digit over every character of the text.
int calculateCheckDigit(std::string_view text);
// Whether the characters of `line` at `indices` give the digit `checkDigit`.
bool validateCheckDigit(std::string_view line, std::string_view checkDigit, const std::vector<size_t>& indices);
// Turns digits of a name field into the letters they resemble.
std::string correctMRZNameErrors(std::string_view name);
// Cuts two TD3 lines into their fields; never fails, checks nothing.
PassportMRZData parsePassportMRZ(std::string_view line1, std::string_view line2);

}  // namespace Quellora
