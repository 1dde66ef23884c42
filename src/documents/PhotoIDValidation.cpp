// PhotoID::frontValidate and backValidate: one camera frame of each side.

#include <algorithm>

#include "capture/DocumentReader.h"
#include "capture/ImageQualityCheck.h"
#include "capture/LightingCheck.h"
#include "documents/PhotoID.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"
#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

constexpr std::string_view kSource = "PhotoID";
// Boxes are shares of the frame: the document must stay 0.02 clear of each edge, so its far edges
// must end at or before 0.98.
constexpr double kLowMargin = 0.02;
constexpr double kHighMargin = 0.98;
// Minimum average OCR confidence on the front; a reading that reports no confidence passes.
constexpr float kMinimumOCRConfidence = 0.9f;

using platform::imaging::Image;
using platform::imaging::Orientation;

// With normalized boxes this is the share of the frame, e.g. 0.6 by 0.5 gives 0.3.
double area(const DetectedObject& object) {
  const platform::CGRect box = object.boundingBox();
  return box.size.width * box.size.height;
}

bool isDocument(const DetectedObject& object) { return object.type == "Document"; }

// The frame of a scan, when it has a picture of positive size.
std::optional<Image> usableImage(const std::shared_ptr<ScannedImage>& scan) {
  auto image = scan ? scan->capturedImage() : std::nullopt;
  // A null scan, no image, or a zero or NaN width or height all give nullopt; !(x > 0) also
  // rejects NaN.
  if (!image || !(image->size().width > 0) || !(image->size().height > 0)) return std::nullopt;
  return image;
}

// The checks both sides share after the analysis: a document that covers
// enough of the frame and lies inside it. Empty when they pass.
std::optional<std::string> checkDocument(const std::vector<DetectedObject>& objects, std::string_view requiredLabel) {
  // Checks run in order: no document, too small, then outside the margins; requiredLabel only
  // names the threshold in the log.
  logDebug("Detected objects count: " + std::to_string(objects.size()), kSource);
  const DetectedObject* largest = nullptr;
  for (const DetectedObject& object : objects) {
    // Strict > keeps the first of several document boxes with equal area.
    if (isDocument(object) && (!largest || area(object) > area(*largest))) largest = &object;
  }
  if (!largest) return "No document detected";
  // Coverage is the same largest area, computed again; at 0.3 the card fills 30% of the frame and
  // just passes.
  const double coverage = PhotoID::calculateIDCoverage(objects);
  logDebug("ID coverage: " + FloatText::describe(coverage) + ", " + std::string(requiredLabel) + ": " +
               FloatText::describe(PhotoID::minimumIDCoverage),
           kSource);
  if (coverage < PhotoID::minimumIDCoverage) return "Please move closer to ID";
  const platform::CGRect box = largest->boundingBox();
  // Example: origin x 0.1 with width 0.9 ends at 1.0, beyond 0.98, so the card counts as partly
  // outside.
  if (box.origin.x < kLowMargin || box.origin.y < kLowMargin || box.origin.x + box.size.width > kHighMargin ||
      box.origin.y + box.size.height > kHighMargin) {
    return "Part of ID is outside camera view";
  }
  return std::nullopt;
}

}  // namespace

double PhotoID::calculateIDCoverage(const std::optional<std::vector<DetectedObject>>& detectedObjects) {
  // No detections, or no Document box among them, gives 0.
  if (!detectedObjects) return 0;
  double largest = 0;
  for (const DetectedObject& object : *detectedObjects) {
    if (isDocument(object) && area(object) > largest) largest = area(object);
  }
  return largest;
}

std::string PhotoID::frontValidate() {
  const auto scan = frontScan();
  const auto image = usableImage(scan);
  if (!image) return "Invalid image captured";
  // Lighting is checked before analysis, so a poor frame returns without running detection.
  if (const ImageCheckResult lighting = checkLighting(*image); !lighting.isAcceptable) return lighting.message;
  const Orientation orientation = scan->exitOrientation().value_or(Orientation::right);
  // Read once, so the detection kinds and the face count use the same value.
  const bool metadataFace = metadataFaceDetected();
  std::vector<DetectionType> kinds{DetectionType::document};
  if (!metadataFace) kinds.push_back(DetectionType::face);
  const auto analyzer = imageAnalyzer();
  if (!analyzer) {
    logWarning("Image analyzer returned nil", kSource);
    return "Failed to analyze image";
  }
  const std::vector<DetectedObject> objects = analyzer->analyze(*image, orientation, kinds);
  if (auto hint = checkDocument(objects, "min required")) return *hint;

  const auto documents = std::count_if(objects.begin(), objects.end(), isDocument);
  // When camera metadata already saw a face, face detection is skipped and one face is counted.
  const auto faces = metadataFace ? 1 : std::count_if(objects.begin(), objects.end(), [](const DetectedObject& o) {
    return o.type == "Face";
  });
  logDebug("Face count = " + std::to_string(faces) + ", Document count = " + std::to_string(documents), kSource);
  if (faces == 0) return "No photo found on ID";
  // One or two faces pass; three or more fail.
  if (faces > 2) return "Too many faces detected";

  const ImageCheckResult quality = analyzeImageQuality(*image, std::nullopt, 0.9f, 0.08f);
  if (!quality.isAcceptable) return quality.message;

  auto reading = DocumentReader(*image, orientation).ocrDocument();
  if (!reading) {
    logInfo("❌ Front ID OCR failed", kSource);
    return "OCR failed";
  }
  if (reading->averageConfidence && *reading->averageConfidence < kMinimumOCRConfidence) return "Low OCR confidence";

  // The card holder's text stays out of the log: only its size.
  size_t characters = 0;
  for (const std::string& line : reading->extractedText) characters += UnicodeText::characterCount(line);
  const size_t lines = reading->extractedText.size();
  {
    // The reading and frontValid_ are set under one lock, so readers see both or neither; the
    // counts are taken before because reading is moved away here.
    std::lock_guard lock(mutex_);
    readDocument_ = std::move(reading);
    frontValid_ = true;
  }
  logDebug("FRONT ID OCR RESULTS: " + std::to_string(lines) + " lines", kSource);
  logDebug("Total text blocks: " + std::to_string(lines), kSource);
  logDebug("Total characters: " + std::to_string(characters), kSource);
  return "Valid";
}

std::string PhotoID::backValidate() {
  const auto scan = backScan();
  const auto image = usableImage(scan);
  if (!image) return "Invalid image captured";
  if (const ImageCheckResult lighting = checkLighting(*image); !lighting.isAcceptable) return lighting.message;
  const Orientation orientation = scan->exitOrientation().value_or(Orientation::right);
  std::vector<DetectionType> kinds{DetectionType::document};
  // Barcode detection runs only until a barcode has been handed over.
  if (!barcodeProcessed()) kinds.push_back(DetectionType::barcode);
  const auto analyzer = imageAnalyzer();
  if (!analyzer) {
    logWarning("Image analyzer returned nil", kSource);
    return "Failed to analyze image";
  }
  const std::vector<DetectedObject> objects = analyzer->analyze(*image, orientation, kinds);
  if (auto hint = checkDocument(objects, "minimum required")) return *hint;
  if (auto hint = checkBarcode(objects)) return *hint;

  const ImageCheckResult quality = analyzeImageQuality(*image, std::nullopt, 0.9f, 0.08f);
  if (!quality.isAcceptable) return quality.message;
  // Set only after every check passed; a failing frame leaves an earlier true in place.
  setBackValid(true);
  return "Valid";
}

std::optional<std::string> PhotoID::checkBarcode(const std::vector<DetectedObject>& objects) {
  // Detection is skipped only when a processed barcode gave a number; otherwise the payload of the
  // first Barcode object, if any, is parsed.
  if (const BarcodeState state = barcodeState(); state.processed && state.hasNumber) {
    logDebug("Barcode already processed via metadata detection", kSource);
  } else {
    std::vector<const DetectedObject*> barcodes;
    for (const DetectedObject& object : objects) {
      if (object.type == "Barcode") barcodes.push_back(&object);
    }
    if (!barcodes.empty()) {
      logDebug("Found " + std::to_string(barcodes.size()) + " barcodes using Vision framework", kSource);
      // A Barcode object whose observation is not a BarcodeObservation, or has no payload, leaves
      // the state unchanged.
      const auto* observation = std::get_if<platform::vision::BarcodeObservation>(&barcodes.front()->observation);
      if (observation && observation->payloadStringValue) {
        // Called before the lock below is taken, because processBarcodeData takes mutex_ itself.
        processBarcodeData(*observation->payloadStringValue);
        logDebug("Processed barcode data from Vision framework", kSource);
      }
    }
  }
  std::lock_guard lock(mutex_);
  // The verdict reads the flag and the number under the lock, so it sees whatever this frame or
  // another thread stored.
  if (!barcodeProcessed()) return "Barcode not detected";
  if (!licence_.driversLicenseNumber) {
    // Text without a licence number: let the next frames read the barcode again.
    setBarcodeProcessed(false);
    return "Barcode not read";
  }
  return std::nullopt;
}

}  // namespace Quellora
