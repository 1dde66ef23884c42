// Document validation costs: the passport MRZ work on six recognised lines
// (repair, scoring, choice and parse with fallbacks).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documents/MRZRepair.h"
#include "documents/MRZScoring.h"
#include "quellora/LogManager.h"

namespace {

using namespace Quellora;

// The last six lines of a data page as text recognition reads them, one MRZ
// date misread with "O".
const std::vector<std::string> kSixLines = {
    "Date of expiry / Date d'expiration", "15 APR 2032", "Authority UTOPIA PASSPORT OFFICE", "L898902C3",
    "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO74O8122F3204153ZE184226B<<<<<16"};

void BM_MRZScoreRepairParseSixLines(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  for (auto _ : state) {
    const PassportCountryType country = MRZScoring::detectPassportCountry(kSixLines);
    std::vector<std::pair<std::string, int>> candidates;
    for (const std::string& line : kSixLines) {
      std::string repaired = MRZRepair::correctMRZOCRErrors(line);
      const int score = MRZScoring::enhancedScoreMRZString(repaired, country);
      candidates.emplace_back(std::move(repaired), score);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    auto mrz = MRZRepair::parsePassportMRZWithFallback(candidates[0].first, candidates[1].first);
    if (!mrz || !mrz->isValid()) state.SkipWithError("the six lines did not give a valid MRZ");
    benchmark::DoNotOptimize(mrz);
  }
}
BENCHMARK(BM_MRZScoreRepairParseSixLines)->Unit(benchmark::kMicrosecond);

}  // namespace
