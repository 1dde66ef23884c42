/*
 * Checks BarcodeReader's decision rules on their own, with a scripted vision backend that no check
 * here asks for a picture. The rules covered are the per-region configuration table and its
 * lookup, the names of the image treatments, score and threshold arithmetic, and histogram
 * contrast. They also include best-result choice, orientation ordering, payload validation,
 * Canadian licence recognition and region detection. Many checks compare the lines that the
 * CaptureTest fixture gathers under the "BarcodeReader" source, so the exact wording of the
 * reader's messages is part of what they pin.
 */
#include <gtest/gtest.h>

#include <set>

#include "capture/BarcodeReader.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "tests/capture/CaptureTest.h"

namespace Quellora {
namespace {

using platform::imaging::Orientation;
using Strategy = ImageProcessingStrategy;

// Log source whose lines logged() returns; every expected message in these checks is filed under
// it.
constexpr const char* kSource = "BarcodeReader";

class BarcodeReaderChecksTest : public test::CaptureTest {
 protected:
  // The backend is scripted with no answers; no check in this file reaches detection.
  BarcodeReader reader{std::make_shared<platform::vision::ScriptedVisionBackend>()};
};

TEST_F(BarcodeReaderChecksTest, RegionTable) {
  const auto& table = reader.stateConfigs();
  // Exactly 65 rows, DEFAULT included; adding or removing a region must change this count.
  ASSERT_EQ(table.size(), 65u);
  std::set<std::string> keys;
  for (const auto& [key, config] : table) {
    EXPECT_TRUE(keys.insert(key).second) << key;
    // Keys are upper-case letters only; the lookup upper-cases its argument, so a lower-case key
    // could never be reached.
    for (char c : key) EXPECT_TRUE(c >= 'A' && c <= 'Z') << key;
    EXPECT_EQ(config.preferredOrientations.size(), 4u) << key;
    // Every region tries the untreated picture first.
    EXPECT_EQ(config.preferredStrategies.front(), Strategy::original) << key;
  }
  EXPECT_TRUE(keys.count("DEFAULT"));
  const StateConfig& ca = reader.getStateConfig("CA");
  EXPECT_EQ(ca.preferredOrientations,
            (std::vector{Orientation::right, Orientation::up, Orientation::left, Orientation::down}));
  EXPECT_EQ(ca.minConfidence, 0.15f);
  EXPECT_EQ(ca.expectedPayloadLength.lowerBound, 80);
  EXPECT_EQ(ca.expectedPayloadLength.upperBound, 300);
  EXPECT_EQ(ca.preferredStrategies, (std::vector{Strategy::original, Strategy::enhancedContrast, Strategy::highContrast}));
  EXPECT_EQ(reader.getStateConfig("QC").expectedPayloadLength.lowerBound, 95);
  EXPECT_EQ(reader.getStateConfig("QC").expectedPayloadLength.upperBound, 400);
  EXPECT_EQ(reader.getStateConfig("ON").preferredStrategies.size(), 4u);
  // Lookup: upper-cased, else the default row.
  EXPECT_EQ(&reader.getStateConfig("tx"), &reader.getStateConfig("TX"));
  // Lookups return references into the table, so equal addresses show that "tx" reaches the TX row
  // itself and that "ZZ" and nullopt both reach the one DEFAULT row.
  const StateConfig* fallback = &reader.getStateConfig("DEFAULT");
  EXPECT_EQ(&reader.getStateConfig("ZZ"), fallback);
  EXPECT_EQ(&reader.getStateConfig(std::nullopt), fallback);
  EXPECT_EQ(fallback->expectedPayloadLength.lowerBound, 50);
  EXPECT_EQ(fallback->expectedPayloadLength.upperBound, 400);
}

TEST_F(BarcodeReaderChecksTest, StrategiesAndScores) {
  const char* names[] = {"Original", "Enhanced Contrast", "Grayscale", "High Contrast", "Denoised", "Sharpened"};
  // Descriptions follow the order of allImageProcessingStrategies; the detection tests use the
  // same strings as JSON keys of the report.
  for (size_t i = 0; i < allImageProcessingStrategies.size(); ++i) {
    EXPECT_EQ(description(allImageProcessingStrategies[i]), names[i]);
  }
  // Both expectations fit 0.6 × confidence + 0.4 × quality: 0.6 × 1.0 + 0.4 × 0.5 = 0.8, and 0.6 ×
  // 0.5 + 0.4 × 0.5 = 0.5.
  EXPECT_FLOAT_EQ((BarcodeResult{"x", 1.0f, Orientation::up, Strategy::original, 0.5f}.overallScore()), 0.8f);
  EXPECT_FLOAT_EQ((BarcodeResult{"x", 0.5f, Orientation::up, Strategy::original, 0.5f}.overallScore()), 0.5f);

  struct Case {
    ImageCharacteristics characteristics;
    float quality;
  };
  // The all-middle picture scores 0.5, {1, 1, 0} scores 1 and {0, 0, 1} scores 0.
  const Case qualities[] = {{{0.5f, 0.5f, 0.5f}, 0.5f}, {{1, 1, 0}, 1.0f}, {{0, 0, 1}, 0.0f}};
  for (const auto& c : qualities) EXPECT_FLOAT_EQ(BarcodeReader::calculateQualityScore(c.characteristics), c.quality);

  struct Threshold {
    ImageCharacteristics characteristics;
    float base;
    float expected;
  };
  // With base 0.12 the threshold climbs from 0.12 at quality 1, through 0.17 at 0.5, to 0.22 at 0,
  // a rise of 0.1 over the quality range. A base of 0.4 stays 0.4 at quality 0, and a base of 0 is
  // lifted to 0.05, so these rows keep the result between 0.05 and 0.4.
  const Threshold thresholds[] = {
      {{1, 1, 0}, 0.12f, 0.12f}, {{0.5f, 0.5f, 0.5f}, 0.12f, 0.17f}, {{0, 0, 1}, 0.12f, 0.22f},
      {{0, 0, 1}, 0.4f, 0.4f},   {{1, 1, 0}, 0.0f, 0.05f},
  };
  for (const auto& t : thresholds) {
    EXPECT_FLOAT_EQ(BarcodeReader::calculateDynamicConfidenceThreshold(t.characteristics, t.base), t.expected);
  }
}

TEST_F(BarcodeReaderChecksTest, ContrastReadsAll256HistogramBytes) {
  // One non-empty bin out of 256; the expected value matches the white picture's contrast in the
  // detection tests, where a solid colour also fills a single bin.
  uint8_t single[256] = {};
  single[10] = 255;
  EXPECT_NEAR(BarcodeReader::contrastOfHistogramBytes(single), 15.906 / 64, 1e-4);
  uint8_t even[256] = {};
  for (int i = 0; i < 64; ++i) even[i] = 4;
  EXPECT_NEAR(BarcodeReader::contrastOfHistogramBytes(even), std::sqrt(3.0) / 64, 1e-5);
  uint8_t zero[256] = {};
  // An empty histogram must give exactly 0, not NaN.
  EXPECT_EQ(BarcodeReader::contrastOfHistogramBytes(zero), 0.0f);
}

TEST_F(BarcodeReaderChecksTest, BestResultSelection) {
  // No candidates give no result.
  EXPECT_FALSE(BarcodeReader::selectBestResult({}));
  const BarcodeResult first{"same", 0.9f, Orientation::up, Strategy::original, 0.5f};
  const BarcodeResult second{"same", 0.9f, Orientation::left, Strategy::grayscale, 0.5f};
  // Identical payloads and scores: the earlier candidate's orientation and treatment are kept.
  const auto tie = BarcodeReader::selectBestResult({first, second});
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->orientation, Orientation::up);
  EXPECT_EQ(tie->processingStrategy, Strategy::original);
  const BarcodeResult better{"other", 0.95f, Orientation::down, Strategy::denoised, 0.5f};
  // A strictly higher score wins wherever it sits in the list.
  EXPECT_EQ(BarcodeReader::selectBestResult({first, better, second})->payload, "other");
  // Equal best scores of different payloads: the first payload seen.
  const BarcodeResult rival{"rival", 0.9f, Orientation::right, Strategy::sharpened, 0.5f};
  // Between different payloads with equal scores, the order of the input decides.
  EXPECT_EQ(BarcodeReader::selectBestResult({first, rival})->payload, "same");
  EXPECT_EQ(BarcodeReader::selectBestResult({rival, first})->payload, "rival");
}

TEST_F(BarcodeReaderChecksTest, OrientationOrder) {
  using enum Orientation;
  struct Case {
    const char* region;
    Orientation exit;
    std::vector<Orientation> order;
  };
  // Each order is the region's preferred list with the exit orientation moved to the front. A
  // mirrored exit leaves the list as configured, as the TX leftMirrored and FL upMirrored rows
  // show; for example CA with exit down gives down, right, up, left.
  const Case cases[] = {
      {"TX", left, {left, up, right, down}},
      {"TX", up, {up, right, down, left}},
      {"TX", leftMirrored, {up, right, down, left}},  // a mirrored exit is not put first
      {"CA", up, {up, right, left, down}},
      {"CA", down, {down, right, up, left}},
      {"FL", upMirrored, {right, up, down, left}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reader.buildSmartOrientationStrategy(c.exit, reader.getStateConfig(c.region)), c.order)
        << c.region << " " << int(c.exit);
  }
}

TEST_F(BarcodeReaderChecksTest, PayloadLengthBoundsAndStructure) {
  const StateConfig& tx = reader.getStateConfig("TX");  // 90...350
  struct Case {
    std::string payload;
    bool valid;
    std::string lastLine;
  };
  // A four-character header plus 86 filler characters makes 90, TX's lower bound.
  const std::string filler(86, 'x');
  // The "@" rows probe the bounds on both sides: 90 and 350 pass, while 89 and 351 fail with the
  // range named in the log.
  const Case cases[] = {
      {"@" + std::string(89, 'x'), true, ""},
      {"@" + std::string(349, 'x'), true, ""},
      {"@" + std::string(88, 'x'), false, "Payload length 89 outside expected range 90...350"},
      {"@" + std::string(350, 'x'), false, "Payload length 351 outside expected range 90...350"},
      {"ANSI" + filler, true, ""},
      {"xDAQ" + filler, true, ""},
      {"xdaq" + filler, false, "Payload missing expected ID structure (US AAMVA or Canadian)"},
      // CR LF counts as one character: 45 pairs and 45 other characters are 90.
      {[] {
         std::string s = "@";
         for (int i = 0; i < 45; ++i) s += "\r\n";
         return s + std::string(44, 'x');
       }(),
       true, ""},
  };
  for (const auto& c : cases) {
    // Cleared so that lines.back() and the line count belong to this payload alone.
    clearLog();
    EXPECT_EQ(reader.isValidBarcodePayload(c.payload, tx), c.valid) << c.payload.size();
    const auto lines = logged(kSource);
    if (!c.lastLine.empty()) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.lastLine);
    }
    // Only length failures are held to a single line, which shows that validation ends there.
    if (!c.valid && c.lastLine.rfind("Payload length", 0) == 0) {
      EXPECT_EQ(lines.size(), 1u);  // no Canadian test ran
    }
  }
  // A payload that passes the header test still runs the Canadian test.
  clearLog();
  // The "@" header passes, and the Canadian test that follows logs the ON it finds.
  EXPECT_TRUE(reader.isValidBarcodePayload("@ ON " + filler, tx));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Detected Canadian province code: ON"});
}

TEST_F(BarcodeReaderChecksTest, CanadianGroupsFirstHitWins) {
  struct Case {
    const char* payload;
    const char* line;  // nullptr: not Canadian, nothing logged
  };
  // Each payload logs at most one line: the first group that matches ends the search, so "ON QC"
  // reports ON alone. Province codes need a boundary ("QC1" and "QC," do not count), postal codes
  // must be upper-case, and headers match in any case.
  const Case cases[] = {
      {"BC123", "Detected Canadian province code: BC"},
      {"xx QC yy", "Detected Canadian province code: QC"},
      {"xx QC1 QC, yy", nullptr},
      {"SMITHSON\nx", "Detected Canadian province code: ON"},
      {"ON QC", "Detected Canadian province code: ON"},
      {"xxDLDAQ", "Detected Canadian field pattern: DL[A-Z]{1,2}"},
      {"xIDAB", "Detected Canadian field pattern: ID[A-Z]{1,2}"},
      {"CITY: X", "Detected Canadian field pattern: CITY:"},
      {"at K1A 0B1", "Detected Canadian postal code pattern"},
      {"at K1A0B1", "Detected Canadian postal code pattern"},
      {"at k1a 0b1", nullptr},
      {"Canada", "Detected Canadian header: CANADA"},
      {"a permis", "Detected Canadian header: PERMIS"},
      {"licence", "Detected Canadian header: LICENCE"},
      {"no. A1234-12345-12345", "Detected Canadian license number pattern: [A-Z]\\d{4}-\\d{5}-\\d{5}"},
      {"no. 12345678-123", "Detected Canadian license number pattern: \\d{8}-\\d{3}"},
      {"no. B123456789012", "Detected Canadian license number pattern: [A-Z]\\d{4}\\d{6}\\d{2}"},
      {"nothing at all here", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    clearLog();
    EXPECT_EQ(reader.isCanadianDriversLicense(c.payload), c.line != nullptr) << c.payload;
    const auto lines = logged(kSource);
    if (c.line) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.payload;
    } else {
      EXPECT_TRUE(lines.empty()) << c.payload;
    }
  }
}

TEST_F(BarcodeReaderChecksTest, RegionRecognition) {
  struct Case {
    const char* payload;
    std::optional<std::string> region;
    const char* line;
  };
  // Each row names, through its last log line, the detector that answered: structured field lines,
  // a "PROV:" pattern, French words for Quebec, US state names in any case, or a two-letter
  // prefix. "DEFAULT" shows that the prefix check takes any leading known code.
  const Case cases[] = {
      {"DAJTX\n", "TX", "Detected region from structured content: TX"},
      {"LN: DOE PROV: ON", "ON", "Detected Canadian province from pattern 'PROV:\\s*ON': ON"},
      {"ADDR: 1 RUE QUEBEC", "QC", "Detected Quebec from French language indicators"},
      {"HELLO TEXAS", "TX", "Detected US state from name 'TEXAS': TX"},
      {"hello new york", "NY", "Detected US state from name 'NEW YORK': NY"},
      {"txfoo", "TX", "Detected region from prefix: TX"},
      {"x:WA", "WA", "Detected region from structured content: WA"},
      // The first row in table order wins: "IN" (a line ending in "in") before "NU".
      {"DAU067 in\nDAJNU\n", "IN", "Detected region from structured content: IN"},
      {"ZZZ QQQ", std::nullopt, "Could not detect specific province/state from payload"},
      {"DEFAULT", "DE", "Detected region from prefix: DE"},
  };
  for (const auto& c : cases) {
    clearLog();
    // A miss must be nullopt, not an empty string.
    EXPECT_EQ(reader.detectProvinceOrState(c.payload), c.region) << c.payload;
    const auto lines = logged(kSource);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line) << c.payload;
  }
}

TEST_F(BarcodeReaderChecksTest, HostilePayloadsAreAnswered) {
  const StateConfig& fallback = reader.getStateConfig(std::nullopt);
  // Far past DEFAULT's 400, so the length alone rejects it.
  std::string big(100'000, 'A');
  EXPECT_FALSE(reader.isValidBarcodePayload(big, fallback));
  EXPECT_FALSE(reader.isCanadianDriversLicense(big));
  // The explicit length keeps the NUL after "@ANSI", which a C-string constructor would cut off;
  // all 69 bytes are judged and accepted.
  const std::string withNul = std::string("@ANSI\0DAQ", 9) + std::string(60, '\0');
  EXPECT_TRUE(reader.isValidBarcodePayload(withNul, fallback));
  // Bytes that are not valid UTF-8 do not make validation fail; this payload is accepted.
  const std::string invalid = "\xFF\xFE\xC0" + std::string(60, '\x80') + "DCS";
  EXPECT_TRUE(reader.isValidBarcodePayload(invalid, fallback));
  EXPECT_FALSE(reader.detectProvinceOrState(std::string(100'000, '\xFF')).has_value());
}

}  // namespace
}  // namespace Quellora
