/*
 * Tests VerificationPayload::read, which turns JSON text into a kind, an error and optional
 * document, person and information parts, and MemberNames, which capitalises names and joins them
 * into a full name. The payload cases trace the nested keys each part comes from, the defaults
 * that replace values of the wrong type, and where reading gives up: non-objects, malformed text
 * and nesting beyond maxDepth.
 */
#include <gtest/gtest.h>

#include <string>

#include "verification/MemberNames.h"
#include "verification/VerificationPayload.h"

namespace Quellora {
namespace {

using Kind = VerificationPayload::Kind;

// The parts sit at different depths: documentData.payload.document_data, and riskData's
// personSearchDataResults.personsearch_data and
// informationSearchDataResults.informationsearch_data.
TEST(VerificationPayloadTest, EveryKeyOfAFullPayload) {
  const auto payload = VerificationPayload::read(R"({"accountNumber":"A1","isAccountActive":1,
    "documentData":{"payload":{"document_data":{"documentStatus":"PASS","documentScore":91,"faceMatchScore":88,"antiSpoofingFaceScore":97}}},
    "riskData":{"personSearchDataResults":{"personsearch_data":{"personSearchScore":72.5,"personSearchResult":"MATCH","personSearchRating":"LOW"}},
      "informationSearchDataResults":{"informationsearch_data":{"riskInformationScore":12,"riskInformationResult":"CLEAR","riskInformationRating":"LOW"}}}})");
  ASSERT_EQ(payload.kind, Kind::object);
  EXPECT_EQ(payload.accountNumber, "A1");
  EXPECT_EQ(payload.isAccountActive, 1);
  ASSERT_TRUE(payload.document && payload.person && payload.information);
  EXPECT_EQ(payload.document->documentStatus, "PASS");
  EXPECT_EQ(payload.document->documentScore, 91);
  EXPECT_EQ(payload.document->faceMatchScore, 88);
  EXPECT_EQ(payload.document->antiSpoofingFaceScore, 97);
  EXPECT_EQ(payload.person->personSearchScore, 72.5);
  EXPECT_EQ(payload.person->personSearchResult, "MATCH");
  EXPECT_EQ(payload.information->riskInformationScore, 12);
  EXPECT_EQ(payload.information->riskInformationRating, "LOW");
}

TEST(VerificationPayloadTest, IntegerAndTextRulesGiveTheDefaults) {
  struct Case {
    const char* value;
    int64_t score;
  };
  // Integer fields take only numbers with an exact int64 value: 91.0 counts as 91, but a fraction,
  // text, null, a boolean, one past the int64 maximum, 1e300, an object or an array all give 0.
  const Case cases[] = {{"91", 91},  {"91.0", 91}, {"91.5", 0}, {"\"91\"", 0}, {"null", 0}, {"true", 0},
                        {"-3", -3},  {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", 0},
                        {"1e300", 0}, {"123456789012345678901234567890", 0}, {"{}", 0}, {"[91]", 0}};
  for (const Case& c : cases) {
    // Each score is spliced into a fixed document part whose status is the number 7, so every case
    // also checks that a non-text status becomes "n/a".
    const auto payload = VerificationPayload::read(std::string(R"({"documentData":{"payload":{"document_data":{"documentScore":)") +
                                                   c.value + R"(,"documentStatus":7}}}})");
    ASSERT_TRUE(payload.document) << c.value;
    EXPECT_EQ(payload.document->documentScore, c.score) << c.value;
    EXPECT_EQ(payload.document->documentStatus, "n/a") << c.value;
  }
  // The person score is a double: the text "80" gives 0.0 while the number 80 gives 80.0.
  const auto text = VerificationPayload::read(R"({"riskData":{"personSearchDataResults":{"personsearch_data":{"personSearchScore":"80"}}}})");
  EXPECT_EQ(text.person->personSearchScore, 0.0);
  EXPECT_EQ(text.person->personSearchResult, "n/a");
  const auto whole = VerificationPayload::read(R"({"riskData":{"personSearchDataResults":{"personsearch_data":{"personSearchScore":80}}}})");
  EXPECT_EQ(whole.person->personSearchScore, 80.0);
  // A top-level text field of the wrong type is left absent rather than defaulted.
  EXPECT_FALSE(VerificationPayload::read(R"({"accountNumber":12})").accountNumber);
}

TEST(VerificationPayloadTest, TheInformationPartNeedsThePersonPart) {
  const auto payload = VerificationPayload::read(
      R"({"riskData":{"informationSearchDataResults":{"informationsearch_data":{"riskInformationScore":12}}}})");
  // Information data is dropped when the person part is missing, even though its own keys are
  // present.
  EXPECT_FALSE(payload.person);
  EXPECT_FALSE(payload.information);
  EXPECT_FALSE(VerificationPayload::read(R"({"documentData":{"payload":[]}})").document);
}

TEST(VerificationPayloadTest, ShapesThatAreNoObject) {
  // Only the array gives notObject; empty or malformed text, bare scalars, a truncated object and
  // a second value after the first all give notJSON with an error.
  EXPECT_EQ(VerificationPayload::read("[1,2]").kind, Kind::notObject);
  for (const std::string text : {"", "not json", "12", "\"text\"", "null", "true", "{\"a\":", "{} {}"}) {
    const auto payload = VerificationPayload::read(text);
    EXPECT_EQ(payload.kind, Kind::notJSON) << text;
    EXPECT_FALSE(payload.error.empty()) << text;
  }
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // 100000 levels exceed maxDepth and give notJSON; exactly maxDepth levels still parse, giving
  // notObject.
  EXPECT_EQ(VerificationPayload::read(deep).kind, Kind::notJSON);
  const std::string nested = std::string(VerificationPayload::maxDepth, '[') + std::string(VerificationPayload::maxDepth, ']');
  EXPECT_EQ(VerificationPayload::read(nested).kind, Kind::notObject);
}

TEST(MemberNamesTest, CapitalisesWordsAndSplitsTheFullNameOnBlanksAndTabs) {
  // The last name keeps its double blank while the full name joins the words with single spaces.
  const auto river = MemberNames::from("RIVER", "DE  LA STONE");
  EXPECT_EQ(river.firstName, "River");
  EXPECT_EQ(river.lastName, "De  La Stone");
  EXPECT_EQ(river.fullName, "River De La Stone");

  // Tabs split words like blanks and become spaces in the full name; a newline does neither, so
  // "SMITH" after it is lowered whole, and the apostrophe starts no word.
  const auto tabs = MemberNames::from("ANNA\tMARIA", "o'NEIL\nSMITH");
  EXPECT_EQ(tabs.firstName, "Anna\tMaria");
  EXPECT_EQ(tabs.lastName, "O'neil\nSmith");
  EXPECT_EQ(tabs.fullName, "Anna Maria O'neil\nSmith");  // line breaks do not split

  // Absent names stay absent; the full name is then empty, not absent.
  const auto none = MemberNames::from(std::nullopt, std::nullopt);
  EXPECT_FALSE(none.firstName);
  EXPECT_EQ(none.fullName, "");
  // Non-ASCII letters keep their case; the ASCII letters after them are lowered.
  EXPECT_EQ(MemberNames::capitalized("ÉLODIE MÜLLER"), "Élodie MÜller");
  // Bytes that are not valid UTF-8 pass through unchanged, and the word after them is still
  // capitalised.
  EXPECT_EQ(MemberNames::capitalized("\xff\xfe ab"), "\xff\xfe Ab");
}

}  // namespace
}  // namespace Quellora
