// Document validation costs: a passport page frame through the data-page
// validation (faces, document, quality, text, MRZ, framing) on the real
// analyses, and the MRZ work alone on six recognised lines (repair, scoring,
// choice and parse with fallbacks); the licence barcode parse and the ID front
// and back validation of drawn 720p and 1080p frames on the real analyses
// (real time; scripts/bench-ceilings runs the validations on 2 cores).

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "capture/DocumentReader.h"
#include "capture/ImageAnalyzer.h"
#include "capture/ImageQualityCheck.h"
#include "capture/LightingCheck.h"
#include "documents/MRZRepair.h"
#include "documents/MRZScoring.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/Mrz.h"

namespace {

using namespace Quellora;

// OpenCV's own thread pool sized to the cores this process may use (taskset).
const bool kOpenCVThreads = [] {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cv::setNumThreads(CPU_COUNT(&cpus));
  return true;
}();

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

namespace fixtures = Quellora::testing::fixtures;

std::shared_ptr<ScannedImage> passportFrame(cv::Size size) {
  fixtures::PassportFields fields;
  fields.mrz = fixtures::Mrz::td3("UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", 'F', "320415",
                                  "ZE184226B");
  fixtures::FrameOptions options;
  options.size = size;
  options.widthShare = 0.7;
  options.exposure = 0.85;
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(platform::imaging::Image(
      platform::imaging::makeBitmap(fixtures::Frames::compose(fixtures::Documents::passportPage(fields), options).image)));
  scan->setExitOrientation(platform::imaging::Orientation::up);
  return scan;
}

// One frame on a fresh record, as the page scan validates each camera frame.
void BM_PassportValidateForNFCScan(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  const auto scan = passportFrame({int(state.range(0)), int(state.range(1))});
  const auto validate = [&] {
    Passport passport;
    passport.setPassportScan(scan);
    return passport.passportValidateForNFCScan();
  };
  const std::string warmUp = validate();  // text recognition engines start once per thread
  if (warmUp != "Valid") state.SkipWithError(("the frame was answered: " + warmUp).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(validate());
}
BENCHMARK(BM_PassportValidateForNFCScan)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string kLicence =
    "@\n\x1e\rANSI 636000100002DL00410278ZV03190008DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\n"
    "DBB01311990\nDBA01312030\nDBD01312022\nDBC2\nDAYBRN\nDAU067 in\nDAG1234 MAPLE AVENUE\nDAISPRINGFIELD\n"
    "DAJNU\nDAK123450000\nDCGUTO\nDCFDD-0042\nDCAC\nDCBNONE\nDDEN\nDDFN\nDDB20200101\nDCK123456789\r";

void BM_ProcessBarcodeData(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  PhotoID id;
  for (auto _ : state) {
    id.processBarcodeData(kLicence);
    if (!id.driversLicenseNumber()) state.SkipWithError("no licence number");
  }
}
BENCHMARK(BM_ProcessBarcodeData)->Unit(benchmark::kMicrosecond);

std::shared_ptr<ScannedImage> idFrame(const fixtures::Document& document, int height) {
  fixtures::FrameOptions options;
  options.size = height == 720 ? cv::Size(1280, 720) : cv::Size(1920, 1080);
  options.widthShare = 0.7;
  options.exposure = 0.85;
  options.seed = 7;
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(
      platform::imaging::Image(platform::imaging::makeBitmap(fixtures::Frames::compose(document, options).image)));
  scan->setExitOrientation(platform::imaging::Orientation::up);
  return scan;
}

// The front's answer may be "Low OCR confidence" on a frame the text reader
// reads poorly: the whole chain has run either way.
void BM_FrontValidate(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  PhotoID id;
  id.setFrontScan(idFrame(fixtures::Documents::idFront(), int(state.range(0))));
  const std::string first = id.frontValidate();  // warms the text engine
  if (first != "Valid" && first != "Low OCR confidence") state.SkipWithError(first.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(id.frontValidate());
}
BENCHMARK(BM_FrontValidate)->Arg(720)->Arg(1080)->UseRealTime()->Unit(benchmark::kMillisecond);

// The front validation's stages one by one on the same frame, for comparing
// their sum with the whole: 0 lighting, 1 analysis (document and face),
// 2 quality, 3 text reading.
void BM_FrontValidateStage(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  const auto image = *idFrame(fixtures::Documents::idFront(), int(state.range(0)))->capturedImage();
  const auto orientation = platform::imaging::Orientation::up;
  ImageAnalyzer analyzer;
  const auto stage = [&] {
    switch (state.range(1)) {
      case 0: return checkLighting(image).isAcceptable;
      case 1: return analyzer.analyze(image, orientation, {{DetectionType::document, DetectionType::face}}).size() > 1;
      case 2: return analyzeImageQuality(image, std::nullopt, 0.9f, 0.08f).isAcceptable;
      default: return DocumentReader(image, orientation).ocrDocument().has_value();
    }
  };
  if (!stage()) state.SkipWithError("the stage did not pass");  // warms the engines too
  for (auto _ : state) benchmark::DoNotOptimize(stage());
}
BENCHMARK(BM_FrontValidateStage)
    ->ArgsProduct({{720, 1080}, {0, 1, 2, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Every frame looks for the barcode again, as before the first one is read.
void BM_BackValidate(benchmark::State& state) {
  LogManager::setLogLevel(LogLevel::error);
  PhotoID id;
  id.setBackScan(idFrame(fixtures::Documents::idBack(kLicence), int(state.range(0))));
  for (auto _ : state) {
    id.setBarcodeProcessed(false);
    const std::string answer = id.backValidate();
    if (answer != "Valid") state.SkipWithError(answer.c_str());
  }
}
BENCHMARK(BM_BackValidate)->Arg(720)->Arg(1080)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
