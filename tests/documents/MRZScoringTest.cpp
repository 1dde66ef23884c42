#include <gtest/gtest.h>

#include "MRZSamples.h"
#include "documents/MRZScoring.h"

namespace Quellora {
namespace {

using namespace mrzsamples;
using Country = PassportCountryType;

TEST(MRZScoringTest, SpecimenDocumentLineScores620WithAnyGuess) {
  for (Country country : {Country::usa, Country::canada, Country::european, Country::other}) {
    EXPECT_EQ(MRZScoring::enhancedScoreMRZString(kSpecimenLine2, country), 620) << rawValue(country);
  }
}

TEST(MRZScoringTest, ScoreTerms) {
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString("", Country::other), 0);
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(" \t\n ", Country::other), 0);
  // Upper-cased first: the same prefix terms in lower case.
  const std::string canada = "P<CANMARTIN<<SARAH<<<<<<<<<<<<<<<<<<<<<<<<<<";
  std::string lower = canada;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(lower, Country::canada),
            MRZScoring::enhancedScoreMRZString(canada, Country::canada));
  // Prefix: 150, plus 100 for the guessed country's prefix or 60 for "other".
  const std::string gbr = "P<GBRSMITH<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<<<<";
  const int base = MRZScoring::enhancedScoreMRZString(gbr, Country::canada);
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(gbr, Country::european), base + 100);
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(gbr, Country::other), base + 60);
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(gbr, Country::usa), base);
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString("P<US<" + gbr.substr(5), Country::usa),
            MRZScoring::enhancedScoreMRZString("P<US<" + gbr.substr(5), Country::canada) + 100);
  // Six-digit runs do not overlap: 12 digits count twice, 11 once.
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString("123456789012", Country::other) -
                MRZScoring::enhancedScoreMRZString("12345678901", Country::other),
            80);
}

TEST(MRZScoringTest, FillerBands) {
  // Twenty characters (no length points, full character mix): X then a run of fillers.
  const std::pair<int, int> cases[] = {{0, -20}, {1, 20}, {2, 50}, {8, 50}, {9, 30}, {15, 30}, {16, -10}};
  for (const auto& [fillers, points] : cases) {
    const std::string line = std::string(20 - fillers, 'X') + std::string(fillers, '<');
    const int pair = fillers >= 2 ? 30 : 0;
    EXPECT_EQ(MRZScoring::enhancedScoreMRZString(line, Country::other), std::max(0, 100 + points + pair)) << fillers;
  }
}

TEST(MRZScoringTest, CharacterMixBands) {
  // Twenty characters with `valid` of them upper-case, digits or fillers.
  const std::pair<int, int> cases[] = {{20, 100}, {19, 100}, {18, 90}, {17, 80}, {16, 60}, {14, 40}, {13, 10}};
  for (const auto& [valid, points] : cases) {
    const std::string line = std::string(static_cast<size_t>(valid), 'X') + std::string(20 - valid, '.');
    EXPECT_EQ(MRZScoring::enhancedScoreMRZString(line, Country::other), std::max(0, points - 20)) << valid;
  }
  // Upper-casing comes first, so only marks lower the mix.
  EXPECT_EQ(MRZScoring::enhancedScoreMRZString(std::string(20, 'x'), Country::other), 80);
}

TEST(MRZScoringTest, CountryKeywordsMatchInsideWords) {
  const std::pair<std::vector<std::string>, Country> cases[] = {
      {{"STATUS"}, Country::usa},
      {{"australia"}, Country::usa},
      {{"CANCEL"}, Country::canada},
      {{"PASSPORT", "CANADA US"}, Country::usa},
      {{"BUNDESREPUBLIK", "DEU"}, Country::european},
      {{"REPUBLIC OF UTOPIA"}, Country::other},
      {{}, Country::other},
      // Lines are joined with a blank: no keyword across the join.
      {{"U", "SA"}, Country::other},
  };
  for (const auto& [lines, country] : cases) {
    EXPECT_EQ(MRZScoring::detectPassportCountry(lines), country) << (lines.empty() ? "" : lines[0]);
  }
}

TEST(MRZScoringTest, AlternatingPatterns) {
  for (const char* yes : {"A1B2", "A-1-B-2", "1A2B"}) EXPECT_TRUE(MRZScoring::hasAlternatingPatterns(yes)) << yes;
  for (const char* no : {"AB12", "A1B", "A<1<B", ""}) EXPECT_FALSE(MRZScoring::hasAlternatingPatterns(no)) << no;
}

TEST(MRZScoringTest, CandidateScoreOfTheFormatCheck) {
  const std::pair<std::string, int> cases[] = {
      {std::string(39, 'A'), 1},
      {std::string(47, 'A'), 1},
      {std::string(44, '<'), 100},
      {kSpecimenLine1, 100 + 100},  // 23 fillers earn nothing
      {kSpecimenLine2, 100 + 3 * 5},
      {"123456789" + std::string(35, 'A'), 180},
      {"P<USASMITH<<JOHN" + std::string(28, 'A'), 100 + 100 + 3 * 3 + 30},
      {std::string(43, 'A') + "a", 50},
      {"A B" + std::string(38, '<'), 0},
      {std::string(40, 'A'), 0},
      // Fewer than 8n/10 MRZ characters: 34 of 44.
      {std::string(34, 'A') + std::string(10, 'a'), 1},
  };
  for (const auto& [line, score] : cases) EXPECT_EQ(MRZScoring::scoreMRZString(line), score) << line;
}

}  // namespace
}  // namespace Quellora

namespace Quellora {
namespace {

TEST(MRZScoringTest, NonAsciiCharactersCountOnceWithTheirUnicodeClasses) {
  // Forty-four characters, one of them two bytes long: an upper-case letter.
  const std::string upper = "P<UTO\xC3\x89RIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
  EXPECT_EQ(MRZScoring::scoreMRZString(upper), 200);
  // A lower-case one costs 50.
  const std::string lower = "P<UTO\xC3\xA9RIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
  EXPECT_EQ(MRZScoring::scoreMRZString(lower), 150);
  EXPECT_TRUE(MRZScoring::hasAlternatingPatterns("\xC3\x89" "1\xC3\x89" "2"));
}

}  // namespace
}  // namespace Quellora
