/*
 * Runs PhotoID's back-of-card validation on one serial queue while another queue delivers barcode
 * payloads, face flags and session resets to the same record. At the end the test checks that no
 * read ever saw a mixed licence or an unexpected answer. The back frame is drawn and the vision
 * results are scripted, so the outcome turns only on how the two queues interleave.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "AAMVASamples.h"
#include "documents/AAMVABarcode.h"
#include "documents/PhotoID.h"
#include "platform/Services.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/imaging/PixelStore.h"
#include "platform/vision/ScriptedVisionBackend.h"
#include "quellora/LogManager.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace Quellora {
namespace {

using namespace aamvasamples;
namespace fixtures = testing::fixtures;
namespace vision = platform::vision;

// Barcode at full confidence whose payload is the given text.
vision::BarcodeObservation barcode(std::string payload) {
  vision::BarcodeObservation o;
  o.boundingBox = {{0.3, 0.3}, {0.4, 0.2}};
  o.confidence = 1.0;
  o.payloadStringValue = std::move(payload);
  return o;
}

// The camera's metadata hand-off on the main queue and the back validation
// on the frame queue share one record; built with ThreadSanitizer
// (QUELLORA_TSAN) any unguarded access is reported. Each side sees a
// barcode's fields whole: one card's, the other's or none.
TEST(PhotoIDConcurrencyTest, MetadataHandOffAndBackValidation) {
  // Only errors are logged while the 80 queued blocks run.
  LogManager::setLogLevel(LogLevel::error);
  auto scripted = std::make_shared<vision::ScriptedVisionBackend>();
  platform::Services::current().setVision(scripted);
  vision::RectangleObservation card;
  card.boundingBox = {{0.2, 0.2}, {0.6, 0.6}};
  card.confidence = 0.9;
  card.topLeft = {0.2, 0.8};
  card.topRight = {0.8, 0.8};
  card.bottomRight = {0.8, 0.2};
  card.bottomLeft = {0.2, 0.2};
  scripted->setDocuments({card});
  scripted->setBarcodes({barcode(kIdentificationCard)});

  fixtures::FrameOptions options;
  options.widthShare = 0.6;
  options.exposure = 0.85;
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(platform::imaging::Image(
      platform::imaging::makeBitmap(fixtures::Frames::compose(fixtures::Documents::idBack(kIdentificationCard), options).image)));

  PhotoID id;
  id.setImageAnalyzer(std::make_shared<ImageAnalyzer>(scripted));
  id.setBackScan(scan);
  // Accepted licence numbers: none, or the number of one of the sample cards.
  const std::set<std::optional<std::string>> numbers = {std::nullopt, "987654321", "D1234-5678", "T64235789"};
  const PhotoIDLicence cards[] = {{}, AAMVABarcode::parse(kIdentificationCard), AAMVABarcode::parse(kEveryElement),
                                  AAMVABarcode::parse(kAnnexSample)};
  // A licence is whole when it equals the empty licence or one of the three parsed samples.
  const auto isWhole = [&](const PhotoIDLicence& l) { return std::find(std::begin(cards), std::end(cards), l) != std::end(cards); };

  auto clock = platform::Services::current().clock();
  auto main = platform::SerialQueue::create("main", clock);
  auto frames = platform::SerialQueue::create("com.quellora.imageProcessingQueue", clock);
  std::atomic<int> torn{0};
  constexpr int kRounds = 40;
  for (int i = 0; i < kRounds; ++i) {
    main->async([&, i] {
      // Payloads are offered only while the record still wants face metadata; odd rounds deliver
      // one sample and even rounds the other.
      if (!id.desiredMetadataObjectTypes().empty()) id.processBarcodeData(i % 2 ? kEveryElement : kAnnexSample);
      id.setMetadataFaceDetected(i % 3 == 0);
      if (i % 4 == 0) id.setBarcodeProcessed(false);  // the engine's session reset
      if (!isWhole(id.licence())) ++torn;
    });
    frames->async([&] {
      const std::string answer = id.backValidate();
      // Any other answer, such as a quality failure, also counts as torn.
      if (answer != "Valid" && answer != "Barcode not read" && answer != "Barcode not detected") ++torn;
      if (!isWhole(id.licence()) || !numbers.count(id.driversLicenseNumber())) ++torn;
    });
  }
  // A serial queue runs an empty sync block only after every block queued before it, so both
  // queues are drained before the count is read.
  main->sync([] {});
  frames->sync([] {});
  EXPECT_EQ(torn.load(), 0);
  // After all rounds, the record holds a valid back.
  EXPECT_TRUE(id.backValid());
  platform::Services::current().setVision(nullptr);
  LogManager::resetForTesting();
}

}  // namespace
}  // namespace Quellora
