// Text-reading accuracy of the capture path on drawn documents: the passport
// data page through the page validation (MRZ key, page lines) and the licence
// front through its validation and the front's text reading, over variations
// of font (Lato, OCR-B), tilt (-5, 0, +5 degrees) and look (plain, out of
// focus within the blur check, noisy, glare), at 1280 x 720 and 1920 x 1080. Each counter is the share of
// frames (0...1) whose field was read exactly: a recognised line equal to the
// printed text (licence numbers without dashes and blanks), the MRZ key equal
// to the page's. "crossChecks" is the share whose barcode (licence) or MRZ
// (passport) agrees with every page line the kit compares. One iteration
// reads every frame; the time is that of the whole set.

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "capture/DocumentReader.h"
#include "documents/Passport.h"
#include "documents/PhotoID.h"
#include "platform/imaging/PixelStore.h"
#include "quellora/LogManager.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "testing/fixtures/Mrz.h"

namespace {

using namespace Quellora;
namespace fixtures = Quellora::testing::fixtures;
using platform::imaging::Image;
using platform::imaging::Orientation;

const bool kOpenCVThreads = [] {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) cv::setNumThreads(CPU_COUNT(&cpus));
  return true;
}();

struct Variation {
  std::string font;
  int tilt;
  fixtures::FrameLook look;
};

std::vector<Variation> variations() {
  std::vector<Variation> all;
  for (const char* font : {"Lato", "OCR B"}) {
    for (const int tilt : {-5, 0, 5}) {
      for (const auto look : {fixtures::FrameLook::plain, fixtures::FrameLook::soft, fixtures::FrameLook::noisy,
                              fixtures::FrameLook::glare}) {
        all.push_back({font, tilt, look});
      }
    }
  }
  return all;
}

std::shared_ptr<ScannedImage> scanOf(const fixtures::Document& document, int height, double widthShare,
                                     const Variation& v, uint64_t seed) {
  fixtures::FrameOptions options;
  options.size = height == 720 ? cv::Size(1280, 720) : cv::Size(1920, 1080);
  options.widthShare = widthShare;
  options.roll = v.tilt;
  options.look = v.look;
  options.exposure = 0.85;
  options.seed = seed;
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(Image(platform::imaging::makeBitmap(fixtures::Frames::compose(document, options).image)));
  scan->setExitOrientation(Orientation::up);
  return scan;
}

bool holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string compact(std::string text) {
  std::erase_if(text, [](char c) { return c == '-' || c == ' '; });
  return text;
}

// Shares of frames per field, over the whole set.
class Tally {
 public:
  void count(const std::string& field, bool exact) {
    hits_[field] += exact ? 1 : 0;
    frames_[field] += 1;
  }
  void report(benchmark::State& state) const {
    for (const auto& [field, hits] : hits_) state.counters[field] = double(hits) / double(frames_.at(field));
  }

 private:
  std::map<std::string, int> hits_, frames_;
};

// `frame(variation, seed, tally)` for every variation, each with its own seed.
template <class Frame>
void measure(benchmark::State& state, Frame frame) {
  LogManager::setLogLevel(LogLevel::error);
  Tally tally;
  for (auto _ : state) {
    uint64_t seed = 1;
    for (const auto& v : variations()) frame(v, seed++, tally);
  }
  tally.report(state);
}

void BM_PassportPageTextAccuracy(benchmark::State& state) {
  const int height = int(state.range(0));
  measure(state, [&](const Variation& v, uint64_t seed, Tally& tally) {
    fixtures::PassportFields fields;
    fields.font = v.font;
    fields.mrz = fixtures::Mrz::td3("UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", 'F', "320415",
                                    "ZE184226B");
    const auto key = parsePassportMRZ(fields.mrz[0], fields.mrz[1]).mrzKeyForRFID();
    Passport passport;
    passport.setPassportScan(scanOf(fixtures::Documents::passportPage(fields), height, 0.62, v, seed));
    const bool valid = passport.passportValidateForNFCScan() == "Valid";
    const auto mrz = passport.passportMRZData();
    const std::vector<std::string> lines = passport.extractedTextMinusMRZ().value_or(std::vector<std::string>{});
    tally.count("answerValid", valid);
    tally.count("mrzKey", mrz && mrz->mrzKeyForRFID() == key);
    tally.count("surname", holds(lines, fields.surname));
    tally.count("givenNames", holds(lines, fields.givenNames));
    tally.count("documentNumber", holds(lines, fields.documentNumber));
    tally.count("dateOfBirth", holds(lines, fields.dateOfBirth));
    tally.count("dateOfExpiry", holds(lines, fields.expiry));
    // What the page-against-chip comparison asks of the page, for a chip of the same MRZ.
    tally.count("crossChecks", valid && mrz && holds(lines, mrz->passportNumber().value_or("")) &&
                                   holds(lines, mrz->surname().value_or("")) &&
                                   holds(lines, mrz->givenNames().value_or("")));
  });
}
BENCHMARK(BM_PassportPageTextAccuracy)->Arg(720)->Arg(1080)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_IdFrontTextAccuracy(benchmark::State& state) {
  const int height = int(state.range(0));
  const std::string payload =
      "@\n\x1e\rANSI 636000100002DL00410278ZV03190008DLDAQD1234-5678-9012\nDCSDOE\nDACJANE\nDADALEXANDRA\n"
      "DBB01311990\nDBA01312030\nDBD01312022\nDCGUTO\r";
  measure(state, [&](const Variation& v, uint64_t seed, Tally& tally) {
    fixtures::IdFrontFields fields;
    fields.font = v.font;
    const auto scan = scanOf(fixtures::Documents::idFront(fields), height, height == 720 ? 0.66 : 0.6, v, seed);
    PhotoID id;
    id.setFrontScan(scan);
    const bool valid = id.frontValidate() == "Valid";
    // The reading the front validation takes, also of frames it turns down.
    const auto reading = DocumentReader(*scan->capturedImage(), Orientation::up).ocrDocument();
    const std::vector<std::string> lines = reading ? reading->extractedText : std::vector<std::string>{};
    std::vector<std::string> numbers;
    for (const auto& line : lines) numbers.push_back(compact(line));
    tally.count("answerValid", valid);
    tally.count("lastName", holds(lines, fields.lastName));
    tally.count("firstName", holds(lines, fields.firstName));
    tally.count("licenceNumber", holds(numbers, compact(fields.licenceNumber)));
    tally.count("dateOfBirth", holds(lines, "DOB " + fields.dateOfBirth));
    tally.count("dateOfExpiry", holds(lines, "EXP " + fields.expiry));
    tally.count("dateOfIssue", holds(lines, "ISS " + fields.issued));
    id.processBarcodeData(payload);
    tally.count("crossChecks", valid && id.validateBarcodeToOCR().empty());
  });
}
BENCHMARK(BM_IdFrontTextAccuracy)->Arg(720)->Arg(1080)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
