/*
 * Tests the MRZ parser and check-digit helpers against the TD3 specimen and altered copies of its
 * lines. It covers weighted check digits, the chip access key built from the document line, name
 * splitting, and look-alike letters in state codes. It also covers rejection of malformed lines
 * and the raw values of DocumentTypes. documentLine rebuilds a document line whose final composite
 * digit matches whatever number and optional data it is given.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "documents/DocumentTypes.h"
#include "documents/PassportMRZData.h"
#include "sdk/DecodingError.h"

namespace Quellora {
namespace {

// The TD3 specimen of ICAO Doc 9303.
const std::string kSpecimenLine1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::string kSpecimenLine2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";

// The specimen's line 2 with `field` (9 characters at 0) and an all-filler optional data field.
std::string documentLine(const std::string& number, const std::string& optionalData, char optionalCheck) {
  // The optional-data check character is written as given, not computed. It lies inside the
  // composite range 21 to 42, so a filler there counts 0 toward the final digit.
  std::string line = number + static_cast<char>('0' + calculateCheckDigit(number)) + "UTO7408122F1204159" +
                     optionalData + optionalCheck;
  std::string composite = line.substr(0, 10) + line.substr(13, 7) + line.substr(21, 22);
  return line + static_cast<char>('0' + calculateCheckDigit(composite));
}

TEST(PassportMRZDataTest, CheckDigitsOfKnownTexts) {
  // Digits use the standard's 7-3-1 weights, letters count A=10 to Z=35, and fillers count 0. "12"
  // gives 1×7 + 2×3 = 13, so 3, and "Z" gives 35×7 = 245, so 5. Lower case counts 0, so "abc"
  // gives 0.
  const std::pair<std::string, int> cases[] = {
      {"520727", 3}, {"AB2134<<<", 5}, {"", 0}, {"12", 3}, {"1234", 4}, {"A", 0}, {"Z", 5}, {"abc", 0},
      {"L898902C3", 6}, {"740812", 2}, {"120415", 9}, {"ZE184226B<<<<<", 1},
  };
  for (const auto& [text, digit] : cases) EXPECT_EQ(calculateCheckDigit(text), digit) << text;
  for (const char* zero : {"<", " ", "a", "\xC3\x89"}) EXPECT_EQ(mrzValue(zero), 0) << zero;
  EXPECT_EQ(mrzValue("B"), 11);
}

TEST(PassportMRZDataTest, CheckDigitTestNeedsADecimalDigit) {
  // "<<" sums to 0, yet a filler is no check digit.
  EXPECT_FALSE(validateCheckDigit("<<", "<", {0, 1}));
  EXPECT_TRUE(validateCheckDigit("<<", "0", {0, 1}));
  EXPECT_FALSE(validateCheckDigit("<<", "", {0, 1}));
  // Position 5 lies past the end of "12", so the test fails. In the next case, positions 0 and 3
  // of "1xx2" give 1×7 + 2×3 = 13, which matches 3.
  EXPECT_FALSE(validateCheckDigit("12", "3", {0, 5}));  // a position past the end
  // The weights restart at the first listed position and skip the rest.
  EXPECT_TRUE(validateCheckDigit("1xx2", "3", {0, 3}));
}

TEST(PassportMRZDataTest, SpecimenParsesValidWithItsKey) {
  const PassportMRZData mrz = parsePassportMRZ(kSpecimenLine1, kSpecimenLine2);
  EXPECT_TRUE(mrz.isValid());
  // The key joins each field with its check digit: number L898902C3 with 6, birth 740812 with 2,
  // and expiry 120415 with 9.
  EXPECT_EQ(mrz.mrzKeyForRFID(), "L898902C3674081221204159");
  EXPECT_EQ(mrz.documentType(), "P");
  EXPECT_EQ(mrz.issuingCountry(), "UTO");
  EXPECT_EQ(mrz.surname(), "ERIKSSON");
  EXPECT_EQ(mrz.givenNames(), "ANNA MARIA");
  EXPECT_EQ(mrz.passportNumber(), "L898902C3");
  EXPECT_EQ(mrz.nationality(), "UTO");
  EXPECT_EQ(mrz.dateOfBirth(), "740812");
  EXPECT_EQ(mrz.sex(), "F");
  EXPECT_EQ(mrz.dateOfExpiry(), "120415");
  EXPECT_EQ(mrz.personalNumber(), "ZE184226B<<<<<");
  EXPECT_EQ(mrz.finalCheckDigit(), "0");
  EXPECT_EQ(mrz.line2CheckDigit(), "0");
  EXPECT_EQ(mrz.line1(), kSpecimenLine1);
  // The 39 composite positions are 10 (number and digit), 7 (birth and digit) and 22 (expiry
  // through the optional-data digit). These are the same ranges documentLine joins.
  EXPECT_EQ(PassportMRZData::indicesComposite().size(), 39u);
}

TEST(PassportMRZDataTest, AnyWrongCheckDigitRemovesTheKey) {
  // Positions 9, 19, 27, 42 and 43 hold the number, birth, expiry, optional-data and final check
  // digits. Each is moved by one, with a 9 moved down to 8 so it stays a digit.
  for (size_t position : {9u, 19u, 27u, 42u, 43u}) {
    std::string line = kSpecimenLine2;
    line[position] = line[position] == '9' ? '8' : static_cast<char>(line[position] + 1);
    const PassportMRZData mrz = parsePassportMRZ(kSpecimenLine1, line);
    EXPECT_FALSE(mrz.isValid()) << position;
    EXPECT_FALSE(mrz.mrzKeyForRFID()) << position;
  }
}

TEST(PassportMRZDataTest, NamesSplitAtTheFirstDoubleFiller) {
  // Digits in names become look-alike letters (0 to O, 4 to A), and single fillers become blanks.
  // Trailing fillers are dropped. Without a double filler, the whole field is the surname.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"D0E<<J4NE", "DOE", "JANE"},
      {"VAN<BERG<<ANNA<MARIE", "VAN BERG", "ANNA MARIE"},
      {"DE<LA<CRUZ<<MARIA<<", "DE LA CRUZ", "MARIA"},
      {"MADONNA", "MADONNA", ""},
      {"SINGLE<WORDS<ONLY", "SINGLE WORDS ONLY", ""},
      {"<<ONLYGIVEN", "", "ONLYGIVEN"},
      {"", "", ""},
  };
  for (const auto& [field, surname, given] : cases) {
    std::string line1 = "P<UTO" + field;
    // Padding with fillers to 44 characters keeps every case a full-length name line.
    line1.resize(44, '<');
    const PassportMRZData mrz = parsePassportMRZ(line1, kSpecimenLine2);
    EXPECT_EQ(mrz.surname(), surname) << field;
    EXPECT_EQ(mrz.givenNames(), given) << field;
  }
}

// State codes hold letters only: a digit read there is its look-alike letter,
// and the check digits (which never cover them) still decide.
TEST(PassportMRZDataTest, StateCodesNeverKeepDigits) {
  const std::tuple<std::string, std::string> cases[] = {
      {"UT0", "UTO"}, {"U5A", "USA"}, {"1RL", "IRL"}, {"8EL", "BEL"}, {"D<<", "D<<"}, {"UTO", "UTO"}};
  for (const auto& [read, code] : cases) {
    std::string line1 = kSpecimenLine1, line2 = kSpecimenLine2;
    line1.replace(2, 3, read);
    line2.replace(10, 3, read);
    const PassportMRZData mrz = parsePassportMRZ(line1, line2);
    EXPECT_EQ(mrz.issuingCountry(), code) << read;
    EXPECT_EQ(mrz.nationality(), code) << read;
    EXPECT_EQ(mrz.line2(), line2) << "the line stays as read";
    EXPECT_TRUE(mrz.isValid()) << read;
  }
  // Mapping the code does not get past the number's check digit: moving it from 6 to 7 still
  // fails.
  std::string wrongDigit = kSpecimenLine2;
  wrongDigit.replace(10, 3, "UT0");
  wrongDigit[9] = '7';
  EXPECT_FALSE(parsePassportMRZ(kSpecimenLine1, wrongDigit).isValid());
}

TEST(PassportMRZDataTest, FillerCheckDigitOverEmptyOptionalDataPasses) {
  // With every optional-data character a filler, the optional sum is 0. Both '<' and '0' then pass
  // as its check digit, and the key is unchanged.
  const std::string line = documentLine("L898902C3", "<<<<<<<<<<<<<<", '<');
  ASSERT_EQ(line.size(), 44u);
  const PassportMRZData mrz = parsePassportMRZ(kSpecimenLine1, line);
  EXPECT_TRUE(mrz.isValid());
  EXPECT_EQ(mrz.mrzKeyForRFID(), "L898902C3674081221204159");
  EXPECT_TRUE(parsePassportMRZ(kSpecimenLine1, documentLine("L898902C3", "<<<<<<<<<<<<<<", '0')).isValid());
  // A filler check digit still fails over optional data that holds something.
  EXPECT_FALSE(parsePassportMRZ(kSpecimenLine1, documentLine("L898902C3", "<<<<<<<<<<<<<0", '<')).isValid());
  // Over all-filler data the digit must be 0 or a filler, and 5 is neither.
  EXPECT_FALSE(parsePassportMRZ(kSpecimenLine1, documentLine("L898902C3", "<<<<<<<<<<<<<<", '5')).isValid());
}

TEST(PassportMRZDataTest, ShortNumberKeepsItsFillersInTheKey) {
  // Fillers weigh 0, so the number's check digit equals that of "123456". The key keeps the three
  // fillers as printed.
  const std::string line = documentLine("123456<<<", "<<<<<<<<<<<<<<", '<');
  const PassportMRZData mrz = parsePassportMRZ(kSpecimenLine1, line);
  ASSERT_TRUE(mrz.isValid());
  EXPECT_EQ(mrz.mrzKeyForRFID(), "123456<<<" + std::to_string(calculateCheckDigit("123456")) + "74081221204159");
}

TEST(PassportMRZDataTest, BadDocumentLinesAreInvalidWithoutAKey) {
  const std::string lower = "l898902C36UTO7408122F1204159ZE184226B<<<<<10";
  const std::string multiByte = "L898902C36UTO7408122F1204159ZE184226B<<<<\xC2\xAB" "10";
  // multiByte is 45 bytes but 44 characters, and lower differs from the specimen only in the case
  // of its first letter. The 1000-character lines also fail with no key.
  const std::pair<std::string, std::string> cases[] = {
      {kSpecimenLine1, multiByte},  // only MRZ characters make a key
      {kSpecimenLine1, ""},
      {"", ""},
      {kSpecimenLine1, kSpecimenLine2.substr(0, 43)},
      {kSpecimenLine1, lower},
      {kSpecimenLine1, kSpecimenLine2 + std::string(956, '<')},  // the last character is the final check digit
      {std::string(1000, 'A'), std::string(1000, '7')},
  };
  for (const auto& [line1, line2] : cases) {
    const PassportMRZData mrz = parsePassportMRZ(line1, line2);
    EXPECT_FALSE(mrz.isValid()) << line1 << " / " << line2;
    EXPECT_FALSE(mrz.mrzKeyForRFID());
  }
}

// The chip key comes from the document line alone: the name line, however it
// was read, takes no part, and a longer document line keeps its final check
// digit last.
TEST(PassportMRZDataTest, OnlyTheDocumentLineDecides) {
  const std::string key = "L898902C3674081221204159";
  const std::string nameLines[] = {"", "P<UTOERIKSSON KANNAKMARIA KKKKKKKK KKKKKKKKKKKKKKKKKK",
                                   "p<utoeriksson<<anna<maria<<<<<<<<<<<<<<<<<<<", std::string(1000, 'A'),
                                   "P<UT0ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"};
  for (const auto& line1 : nameLines) {
    const PassportMRZData mrz = parsePassportMRZ(line1, kSpecimenLine2);
    EXPECT_TRUE(mrz.isValid()) << line1;
    EXPECT_EQ(mrz.mrzKeyForRFID(), key) << line1;
  }
  // Three fillers inserted before the final digit give 47 characters with the same key. Appending
  // them after the final digit leaves a filler last, so that line fails.
  const std::string longer = kSpecimenLine2.substr(0, 43) + "<<<" + kSpecimenLine2.substr(43);
  ASSERT_EQ(longer.size(), 47u);
  EXPECT_EQ(parsePassportMRZ(kSpecimenLine1, longer).mrzKeyForRFID(), key);
  EXPECT_FALSE(parsePassportMRZ(kSpecimenLine1, kSpecimenLine2 + "<<<").isValid());
}

TEST(PassportMRZDataTest, MemberwiseRecordWithoutFieldsHasNoKey) {
  // A record given both lines and a final value but no fields counts as valid. The key comes from
  // the fields rather than the stored lines, so none is produced.
  const PassportMRZData mrz(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, kSpecimenLine1,
                            kSpecimenLine2, "0");
  EXPECT_TRUE(mrz.isValid());
  EXPECT_FALSE(mrz.mrzKeyForRFID());
}

TEST(PassportMRZDataTest, DocumentTypesByRawValue) {
  // Raw values are case-sensitive: lowercase strings are not found. Decoding throws DecodingError
  // on them and on a non-string JSON value. Unknown is the last entry of allDocumentTypes.
  EXPECT_EQ(fromRawValue<DocumentTypes>("Passport"), DocumentTypes::Passport);
  EXPECT_FALSE(fromRawValue<DocumentTypes>("passport"));
  EXPECT_EQ(rawValue(DocumentTypes::StateId), "StateId");
  EXPECT_EQ(allDocumentTypes.back(), DocumentTypes::Unknown);
  EXPECT_EQ(decodeDocumentTypes(nlohmann::json("Unknown")), DocumentTypes::Unknown);
  EXPECT_THROW(decodeDocumentTypes(nlohmann::json("unknown")), DecodingError);
  EXPECT_THROW(decodeDocumentTypes(nlohmann::json(3)), DecodingError);
}

}  // namespace
}  // namespace Quellora
