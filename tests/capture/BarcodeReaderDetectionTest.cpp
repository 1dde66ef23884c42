/*
 * Drives BarcodeReader's full read through a scripted backend whose barcode requests answer with
 * the scripted observations, so counting requests shows how many treatment and orientation
 * attempts a read made. A seeded noise picture gives a fixed quality, and confidenceScoring picks
 * confidences that reach a chosen overall score exactly, which puts the early-exit and threshold
 * limits to the test at their edges. Other tests cover pictures without pixels, detector errors,
 * cancellation inside a platform Task, the treatments and the JSON report of testBarcodeDetection.
 * Two parameterised suites run the OpenCV backend on drawn licence backs at several sizes and
 * rolls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "capture/BarcodeReader.h"
#include "platform/Services.h"
#include "platform/Task.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/ImageFilters.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/OpenCVVisionBackend.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"
#include "sdk/FloatText.h"
#include "tests/capture/CaptureTest.h"

namespace Quellora {
namespace {

using platform::imaging::Image;
using platform::imaging::Orientation;
using platform::vision::BarcodeObservation;
using platform::vision::ScriptedVisionBackend;
using Request = ScriptedVisionBackend::Request;

constexpr const char* kSource = "BarcodeReader";

// A Texas licence record (region "TX" by its "DAJTX" line).
const std::string& texasPayload() {
  // Built once and returned by reference. The reads must keep it under both DEFAULT's 50...400 and
  // TX's 90...350, since the automatic reads below return it whole with region TX.
  static const std::string payload =
      "@\n\x1e\rANSI 636015100002DL00410190ZT02310008DLDAQ12345678\nDCSSAMPLE\nDACJOHN\nDADQUINCY\nDBB04151985\n"
      "DBA04152031\nDBD04152023\nDBC1\nDAYBLU\nDAU070 IN\nDAG100 MAIN STREET\nDAIAUSTIN\nDAJTX\nDAK787010000\n"
      "DCGUSA\r";
  return payload;
}

// One detector answer with a fixed bounding box; a nullopt payload stands for a symbol that was
// seen but not decoded.
BarcodeObservation observation(std::optional<std::string> payload, double confidence) {
  BarcodeObservation o;
  o.boundingBox = {{0.1, 0.1}, {0.5, 0.2}};
  o.confidence = confidence;
  o.payloadStringValue = std::move(payload);
  return o;
}

// Seed 7 and uniform values from 40 to 200 make the picture the same on every run, so its measured
// quality, and every score built from it, is fixed.
Image noisePicture() {
  cv::RNG rng(7);
  cv::Mat noise(240, 320, CV_8UC3);
  rng.fill(noise, cv::RNG::UNIFORM, 40, 200);
  cv::Mat bgra;
  cv::cvtColor(noise, bgra, cv::COLOR_BGR2BGRA);
  return test::pictureOf(bgra);
}

// A confidence whose overall score with `quality` is exactly `score` in single precision.
float confidenceScoring(float score, float quality) {
  // Start from the inverse of 0.6 × confidence + 0.4 × quality. Rounding can leave this one ULP
  // off, so each step checks the value and both its neighbours, then moves one ULP up.
  float c = (score - quality * 0.4f) / 0.6f;
  for (int step = 0; step < 4000; ++step) {
    for (float candidate : {c, std::nextafter(c, 2.0f), std::nextafter(c, -1.0f)}) {
      if (BarcodeResult{"", candidate, Orientation::up, ImageProcessingStrategy::original, quality}.overallScore() == score)
        return candidate;
    }
    c = std::nextafter(c, 2.0f);
  }
  // No match within 4000 steps; callers assert a positive confidence, so -1 fails them.
  return -1;
}

class BarcodeReaderDetectionTest : public test::CaptureTest {
 protected:
  // Shared with the reader so that tests can script answers and count requests after construction.
  std::shared_ptr<ScriptedVisionBackend> vision = std::make_shared<ScriptedVisionBackend>();
  BarcodeReader reader{vision};
  Image picture = noisePicture();
  // Measured by the reader's own code on the very picture the reads use, so confidenceScoring's
  // targets match the scores those reads compute.
  float quality = BarcodeReader::calculateQualityScore(BarcodeReader::analyzeImageCharacteristics(picture));
};

TEST_F(BarcodeReaderDetectionTest, EarlyExitAndStrategyStopAreStrict) {
  struct Case {
    float score;
    int attempts;  // DEFAULT: 4 strategies x 4 orientations
  };
  // Every attempt returns the same observation, so the request count shows where the read stopped.
  // Above 0.8 it stops at once, and above 0.6 it finishes the first strategy; 0.8 and 0.6
  // themselves fall on the lower side. With all 4 orientations of all 4 strategies the count
  // reaches 16.
  const Case cases[] = {
      {std::nextafter(0.8f, 1.0f), 1},   // above 0.8: the first accepted detection ends the read
      {0.8f, 4},                         // exactly 0.8: the strategy's orientations go on, then the read stops (> 0.6)
      {std::nextafter(0.6f, 1.0f), 4},   // above 0.6 after the first strategy: stop
      {0.6f, 16},                        // exactly 0.6: every strategy is tried
  };
  for (const auto& c : cases) {
    const float confidence = confidenceScoring(c.score, quality);
    ASSERT_GT(confidence, 0.0f) << c.score;
    // A fresh backend and reader per case keep the request counts apart.
    auto scripted = std::make_shared<ScriptedVisionBackend>();
    scripted->setBarcodes({observation(texasPayload(), confidence)});
    BarcodeReader r(scripted);
    EXPECT_EQ(r.readCodes(picture, Orientation::up), texasPayload()) << c.score;
    EXPECT_EQ(scripted->requestCount(Request::barcodes), c.attempts) << c.score;
  }
}

TEST_F(BarcodeReaderDetectionTest, ConfidenceEqualToTheThresholdIsRejected) {
  const auto characteristics = BarcodeReader::analyzeImageCharacteristics(picture);
  // The same base as the log line below shows; an observation at exactly this confidence is
  // refused.
  const float threshold = BarcodeReader::calculateDynamicConfidenceThreshold(characteristics, 0.12f);
  const std::string other = texasPayload() + "DDEN\n";
  // Five candidates in one answer: no payload, an empty payload, a 9-character one that fails
  // DEFAULT's length, one at the threshold, and one a single ULP above it. Only the last passes
  // both tests.
  vision->setBarcodes({observation(std::nullopt, 0.9), observation("", 0.9), observation("too short", 0.99),
                       observation(texasPayload(), threshold), observation(other, std::nextafter(threshold, 1.0f))});
  EXPECT_EQ(reader.readCodes(picture, Orientation::up), other);
  const auto lines = logged(kSource);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Payload length 9 outside expected range 50...400"), lines.end());
  // Equal values on both sides of "<" show that the comparison is strict.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Barcode rejected due to low confidence: " + FloatText::describe(threshold) + " < " +
                          FloatText::describe(threshold)),
            lines.end());
}

TEST_F(BarcodeReaderDetectionTest, LogsNeverCarryThePayload) {
  // A score just above 0.8 ends the first read at once.
  vision->setBarcodes({observation(texasPayload(), confidenceScoring(std::nextafter(0.8f, 1.0f), quality))});
  ASSERT_EQ(reader.readCodes(picture, Orientation::up), texasPayload());
  vision->setBarcodes({observation(texasPayload(), 0.2)});  // low score: chosen after all strategies
  ASSERT_EQ(reader.readCodes(picture, Orientation::up), texasPayload());
  const auto lines = logged(kSource);
  // Both forms of success log must appear, and no line may carry a payload fragment such as DAQ or
  // ANSI.
  bool early = false, selected = false;
  for (const auto& l : lines) {
    EXPECT_EQ(l.find("DAQ"), std::string::npos) << l;
    EXPECT_EQ(l.find("ANSI"), std::string::npos) << l;
    early |= l.rfind("High-quality result found early (score: ", 0) == 0;
    selected |= l.rfind("Selected best result with score ", 0) == 0;
  }
  EXPECT_TRUE(early);
  EXPECT_TRUE(selected);
}

TEST_F(BarcodeReaderDetectionTest, FailuresAndPicturesWithoutPixels) {
  // A default Image has nothing to convert: no text, one warning, and no call to the detector.
  EXPECT_FALSE(reader.readCodes(Image(), Orientation::up));
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Failed to convert UIImage to CGImage."});
  EXPECT_EQ(vision->requestCount(Request::barcodes), 0);
  // A filter-only picture: its original variant has no bitmap, the others do.
  vision->setBarcodes({observation(texasPayload(), confidenceScoring(std::nextafter(0.8f, 1.0f), quality))});
  // The original variant of a filter-only picture has no bitmap and is skipped without a request;
  // the next treatment's first attempt scores above 0.8, so one request is made.
  const Image filterOnly(platform::imaging::FilterImage::from(*picture.bitmap()));
  EXPECT_EQ(reader.readCodes(filterOnly, Orientation::up), texasPayload());
  EXPECT_EQ(vision->requestCount(Request::barcodes), 1);
  // A failing detector: every attempt logged, no text.
  vision->setError(Request::barcodes, "detector down");
  clearLog();
  EXPECT_FALSE(reader.readCodes(picture, Orientation::up));
  const auto lines = logged(kSource);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed detection attempt (Original, orientation 1): detector down"),
            lines.end());
  // Failed attempts leave no candidates, so the closing line counts 0.
  EXPECT_EQ(lines.back(), "BarcodeReader could not find any valid barcode data after enhanced detection with 0 candidates");
}

// A picture of 0 x 0 pixels: no treatment, read or report throws; each read
// logs one warning and asks the detector nothing.
TEST_F(BarcodeReaderDetectionTest, PictureWithoutPixels) {
  const Image none = test::solidPicture({0, 0}, {0, 0, 0, 255});
  for (const auto strategy : allImageProcessingStrategies) {
    Image treated;
    // The assignment sits inside the macro so that a throw is caught and reported per treatment.
    EXPECT_NO_THROW(treated = BarcodeReader::applyImageProcessingStrategy(none, strategy)) << description(strategy);
    EXPECT_EQ(treated.size().width, 0) << description(strategy);
  }
  EXPECT_FALSE(reader.readCodes(none, Orientation::up));
  EXPECT_FALSE(reader.readCodesWithAutoDetection(none, Orientation::up).result);
  // Each read adds one warning; the automatic read does not go on to log more.
  EXPECT_EQ(logged(kSource), std::vector<std::string>(2, "Failed to convert UIImage to CGImage."));
  clearLog();
  nlohmann::json report;
  EXPECT_NO_THROW(report = reader.testBarcodeDetection(none));
  // A failed read reports only success:false; the failure-report test shows that the automatic
  // result keeps more fields.
  EXPECT_EQ(report["enhancedDetectionResult"], nlohmann::json({{"success", false}}));
  EXPECT_EQ(report["autoDetectionResult"]["success"], false);
  // One empty dictionary per treatment.
  nlohmann::json treatments = nlohmann::json::object();
  for (const auto strategy : allImageProcessingStrategies) treatments[description(strategy)] = nlohmann::json::object();
  EXPECT_EQ(report["strategies"], treatments);
  EXPECT_EQ(report["strategies"].size(), 6u);
  // One entry per Canadian region tested, even when no read can run.
  EXPECT_EQ(report["canadianProvinceTests"].size(), 13u);
  EXPECT_EQ(logged(kSource), std::vector<std::string>{"Failed to convert UIImage to CGImage."});
  EXPECT_EQ(vision->requestCount(Request::barcodes), 0);
}

TEST_F(BarcodeReaderDetectionTest, AutoDetectionKeepsTheFirstTextWhenTheSecondReadFails) {
  // Valid for DEFAULT (50...400), too short for TX (90...350).
  const std::string shortTexas = "@ANSI DAJTX\n" + std::string(50, 'x');
  // Confidence 1.0 scores above 0.8, so the first read ends at once.
  vision->setBarcodes({observation(shortTexas, 1.0)});
  // The first read, under DEFAULT, accepts the text, and TX is detected in it. The second read,
  // under TX's 90...350, rejects the text, yet the first text and the region are still returned.
  const auto result = reader.readCodesWithAutoDetection(picture, Orientation::up);
  EXPECT_EQ(result.result, shortTexas);
  EXPECT_EQ(result.detectedRegion, "TX");
  // With no barcodes, both the text and the region are absent.
  vision->setBarcodes({});
  const auto none = reader.readCodesWithAutoDetection(picture, Orientation::up);
  EXPECT_FALSE(none.result);
  EXPECT_FALSE(none.detectedRegion);
}

// Scripted answers; the task it is told of is cancelled during its `cancelAt`-th barcode request.
class CancellingVision : public ScriptedVisionBackend {
 public:
  // Left unset outside a task; detectBarcodes dereferences it only when the request count equals
  // cancelAt.
  std::optional<platform::Task> task;
  // A count taken after a request is never 0, so with 0 this backend never cancels; the test then
  // cancels before the task runs.
  int cancelAt = 0;

  std::vector<BarcodeObservation> detectBarcodes(const Image& picture) override {
    auto found = ScriptedVisionBackend::detectBarcodes(picture);
    // The count already includes this request, so cancelling during the Nth request leaves exactly
    // N requests made.
    if (requestCount(Request::barcodes) == cancelAt) task->cancel();
    return found;
  }
};

// A read in a task stops once the task is cancelled: no attempt after the one
// in hand, no treatment, no second read, no text; cancelled before it starts,
// it measures nothing either. Every attempt would go on otherwise (a low
// score: the best one is chosen after all of them).
TEST_F(BarcodeReaderDetectionTest, ACancelledReadAsksNothingMore) {
  struct Case {
    int cancelAt;  // 0: before the read starts
    bool automatic;
  };
  // Cancelled before the start, during the first attempt, and during the sixth, in the second
  // strategy. For the automatic read, during its first attempt and during the sixteenth, the last
  // of its first read, so the second read must not begin.
  for (const Case c : {Case{0, false}, Case{1, false}, Case{6, false}, Case{1, true}, Case{16, true}}) {
    SCOPED_TRACE(::testing::Message() << c.cancelAt << (c.automatic ? " automatic" : ""));
    auto scripted = std::make_shared<CancellingVision>();
    scripted->setBarcodes({observation(texasPayload(), 0.2)});
    scripted->cancelAt = c.cancelAt;
    BarcodeReader r(scripted);
    // The queue runs the task only at runPending, which lets case 0 cancel it before any work.
    auto queue = platform::RunLoopQueue::create("reads", platform::Services::current().clock());
    // Starts as a text, so a read that never ran or never assigned would also fail EXPECT_FALSE.
    std::optional<std::string> read = "not read";
    scripted->task = platform::Task::run(*queue, [&] {
      read = c.automatic ? r.readCodesWithAutoDetection(picture, Orientation::up).result
                         : r.readCodes(picture, Orientation::up);
    });
    if (c.cancelAt == 0) scripted->task->cancel();
    clearLog();
    queue->runPending();
    EXPECT_FALSE(read);
    // Nothing is asked after the request during which the cancel came.
    EXPECT_EQ(scripted->requestCount(Request::barcodes), c.cancelAt);
    if (c.cancelAt == 0) {
      EXPECT_EQ(logged(kSource), std::vector<std::string>{});
    }
  }
  // The same reads outside a task try every attempt.
  auto scripted = std::make_shared<CancellingVision>();
  scripted->setBarcodes({observation(texasPayload(), 0.2)});
  EXPECT_EQ(BarcodeReader(scripted).readCodes(picture, Orientation::up), texasPayload());
  EXPECT_EQ(scripted->requestCount(Request::barcodes), 16);
}

TEST_F(BarcodeReaderDetectionTest, TreatmentsChangeThePictureAsNamed) {
  const Image colour = test::solidPicture({40, 30}, {30, 90, 200, 255});
  // The original treatment returns the same pixel buffer.
  EXPECT_EQ(BarcodeReader::applyImageProcessingStrategy(colour, ImageProcessingStrategy::original).bitmap()->pixels().mat.data,
            colour.bitmap()->pixels().mat.data);
  for (const auto strategy : {ImageProcessingStrategy::grayscale, ImageProcessingStrategy::highContrast}) {
    const Image treated = BarcodeReader::applyImageProcessingStrategy(colour, strategy);
    ASSERT_TRUE(treated.bitmap());
    const cv::Vec4b p = platform::imaging::matOf(*treated.bitmap()).at<cv::Vec4b>(5, 5);
    // Blue and red within 1 of each other show that the colour was removed.
    EXPECT_NEAR(p[0], p[2], 1) << description(strategy);  // grey
  }
  // An empty picture stays empty under a treatment.
  EXPECT_TRUE(BarcodeReader::applyImageProcessingStrategy(Image(), ImageProcessingStrategy::sharpened).isEmpty());
  const auto black = BarcodeReader::analyzeImageCharacteristics(test::solidPicture({20, 20}, {0, 0, 0, 255}));
  const auto white = BarcodeReader::analyzeImageCharacteristics(test::solidPicture({20, 20}, {255, 255, 255, 255}));
  EXPECT_EQ(black.brightness, 0.0f);
  EXPECT_EQ(white.brightness, 1.0f);
  // Matches the single-bin histogram value in the checks tests.
  EXPECT_NEAR(white.contrast, 0.2485f, 1e-3);  // one full bin
  EXPECT_EQ(white.noiseLevel, 0.0f);
}

// Pictures without pixels cannot be measured: the neutral characteristics,
// quality 0.5 and the base threshold raised by 0.05.
TEST_F(BarcodeReaderDetectionTest, PicturesThatCannotBeConvertedMeasureNeutral) {
  // Three forms with no pixels: none, a 0 × 0 bitmap, and a filter image over an empty pixel
  // store.
  const auto noPixels = *test::solidPicture({0, 0}, {0, 0, 0, 255}).bitmap();
  const platform::imaging::FilterImage emptyFilter(std::make_shared<const platform::imaging::PixelStore>(),
                                                   {{0, 0}, {0, 0}});
  const struct {
    const char* name;
    Image picture;
  } cases[] = {{"empty", Image()},
               {"0 x 0 bitmap", Image(noPixels)},
               {"filter image without pixels", Image(emptyFilter)}};
  for (const auto& c : cases) {
    const auto measured = BarcodeReader::analyzeImageCharacteristics(c.picture);
    EXPECT_EQ(measured.brightness, 0.5f) << c.name;
    EXPECT_EQ(measured.contrast, 0.5f) << c.name;
    EXPECT_EQ(measured.noiseLevel, 0.5f) << c.name;
    EXPECT_FLOAT_EQ(BarcodeReader::calculateQualityScore(measured), 0.5f) << c.name;
    // Quality 0.5 raises the 0.12 base by 0.05, to 0.17.
    EXPECT_FLOAT_EQ(BarcodeReader::calculateDynamicConfidenceThreshold(measured, 0.12f), 0.17f) << c.name;
  }
}

TEST_F(BarcodeReaderDetectionTest, ReportHasItsFiveKeysAndPreviews) {
  // 120 characters lies within DEFAULT's 50...400 and QC's 95...400, and is longer than both
  // preview widths, 50 and 100.
  const std::string payload = "@" + std::string(119, 'p');  // 120 characters
  vision->setBarcodes({observation(payload, 1.0), observation(std::nullopt, 0.3)});
  const nlohmann::json report = reader.testBarcodeDetection(picture);
  for (const char* key : {"imageCharacteristics", "strategies", "enhancedDetectionResult", "autoDetectionResult",
                          "canadianProvinceTests"}) {
    EXPECT_TRUE(report.contains(key)) << key;
  }
  EXPECT_EQ(report.size(), 5u);
  const auto& strategies = report["strategies"];
  EXPECT_EQ(strategies.size(), 6u);
  // Results are keyed by strategy description, then by "orientation_" and the orientation's
  // number; each key holds one entry per observation, in the detector's order.
  const auto& up = strategies["Grayscale"]["orientation_1"];
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0]["payloadLength"], 120);
  EXPECT_EQ(up[0]["payloadPreview"], payload.substr(0, 50));
  EXPECT_EQ(up[0]["isValid"], true);
  // The undecoded observation reports length 0, an empty preview, and invalid.
  EXPECT_EQ(up[1]["payloadLength"], 0);
  EXPECT_EQ(up[1]["payloadPreview"], "");
  EXPECT_EQ(up[1]["isValid"], false);
  // The threshold is measured from the picture, not from the observation, so both entries share
  // it.
  EXPECT_EQ(up[0]["dynamicThreshold"], up[1]["dynamicThreshold"]);
  for (const char* key : {"orientation_1", "orientation_6", "orientation_3", "orientation_8"}) {
    EXPECT_TRUE(strategies["Sharpened"].contains(key)) << key;
  }
  EXPECT_EQ(report["enhancedDetectionResult"]["payloadPreview"], payload.substr(0, 100));
  EXPECT_EQ(report["autoDetectionResult"]["payloadPreview"], payload.substr(0, 100));
  // A payload of "@" followed by p's names no region and carries no Canadian marker.
  EXPECT_EQ(report["autoDetectionResult"]["detectedRegion"], "Unknown");
  EXPECT_EQ(report["autoDetectionResult"]["isCanadian"], false);
  const auto& quebec = report["canadianProvinceTests"]["QC"];
  EXPECT_EQ(quebec["payloadPreview"], payload.substr(0, 50));
  // The range is printed as lower-upper, and the strategies are QC's four in its own order.
  EXPECT_EQ(quebec["config"]["expectedLength"], "95-400");
  EXPECT_EQ(quebec["config"]["strategies"],
            nlohmann::json::array({"Original", "Enhanced Contrast", "High Contrast", "Grayscale"}));
  EXPECT_EQ(report["canadianProvinceTests"].size(), 13u);
}

TEST_F(BarcodeReaderDetectionTest, ReportWithoutBarcodesOrWithFailures) {
  vision->setError(Request::barcodes, "no detector");
  const Image filterOnly(platform::imaging::FilterImage::from(*picture.bitmap()));
  const nlohmann::json report = reader.testBarcodeDetection(filterOnly);
  // No bitmap for the original variant means no attempts, so its entry is an empty object.
  EXPECT_TRUE(report["strategies"]["Original"].empty());  // no bitmap for the untreated picture
  const auto& denoised = report["strategies"]["Denoised"];
  // A failed attempt stores its message under an "_error" key in place of the result array.
  EXPECT_EQ(denoised["orientation_6_error"], "no detector");
  EXPECT_FALSE(denoised.contains("orientation_6"));
  EXPECT_EQ(report["enhancedDetectionResult"], nlohmann::json({{"success", false}}));
  // Unlike the enhanced result, a failed automatic result keeps all five fields, with neutral
  // values.
  EXPECT_EQ(report["autoDetectionResult"],
            nlohmann::json({{"success", false}, {"detectedRegion", "Unknown"}, {"payloadLength", 0},
                            {"payloadPreview", ""}, {"isCanadian", false}}));
  for (const auto& [code, entry] : report["canadianProvinceTests"].items()) {
    EXPECT_EQ(entry, nlohmann::json({{"success", false}})) << code;
  }
}

// The real backend on drawn licence backs.
class BarcodeReaderFixtureTest : public test::CaptureTest, public ::testing::WithParamInterface<int> {};

// The OpenCV backend reads a composed 1280 × 720 frame, with the card at 55 % of the width, slight
// perspective, and the parameter's roll. Both the plain and the automatic read must return the
// whole payload, and the automatic one also TX.
TEST_P(BarcodeReaderFixtureTest, ReadsTheFixtureBackAtEachRoll) {
  // Static, so the drawn back is made once and shared by every roll.
  static const auto back = testing::fixtures::Documents::idBack(texasPayload());
  testing::fixtures::FrameOptions options;
  options.size = {1280, 720};
  options.widthShare = 0.55;
  options.perspective = 0.04;
  options.roll = GetParam();
  const auto frame = testing::fixtures::Frames::compose(back, options);
  BarcodeReader reader(std::make_shared<platform::vision::OpenCVVisionBackend>());
  EXPECT_EQ(reader.readCodes(test::pictureOf(frame.image), Orientation::up), texasPayload());
  const auto automatic = reader.readCodesWithAutoDetection(test::pictureOf(frame.image), Orientation::up);
  EXPECT_EQ(automatic.result, texasPayload());
  EXPECT_EQ(automatic.detectedRegion, "TX");
}

INSTANTIATE_TEST_SUITE_P(Rolls, BarcodeReaderFixtureTest, ::testing::Values(0, 90, 180));

// The card filling the picture (75 to 100 % of its width) at each roll.
class BarcodeReaderCloseUpTest : public test::CaptureTest,
                                 public ::testing::WithParamInterface<std::tuple<double, int>> {};

// The card fills 75 to 100 % of the width, and both reads must still return the whole payload and
// TX.
TEST_P(BarcodeReaderCloseUpTest, ReadsTheWholeSymbol) {
  static const auto back = testing::fixtures::Documents::idBack(texasPayload());
  const auto [widthShare, roll] = GetParam();
  const auto frame = testing::fixtures::Frames::closeUp(back, widthShare, roll);
  BarcodeReader reader(std::make_shared<platform::vision::OpenCVVisionBackend>());
  EXPECT_EQ(reader.readCodes(test::pictureOf(frame.image), Orientation::up), texasPayload());
  const auto automatic = reader.readCodesWithAutoDetection(test::pictureOf(frame.image), Orientation::up);
  EXPECT_EQ(automatic.result, texasPayload());
  EXPECT_EQ(automatic.detectedRegion, "TX");
}

// Nine cases: three width shares times three rolls.
INSTANTIATE_TEST_SUITE_P(Shares, BarcodeReaderCloseUpTest,
                         ::testing::Combine(::testing::Values(0.75, 0.9, 1.0), ::testing::Values(0, 90, 180)));

}  // namespace
}  // namespace Quellora
