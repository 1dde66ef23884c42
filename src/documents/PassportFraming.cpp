// Passport::validatePassportFramingAndStability: is the page large enough, clear
// of the frame's edges and shaped like a data page?

#include <cmath>

#include "documents/Passport.h"
#include "quellora/LogManager.h"
#include "sdk/FloatText.h"

namespace Quellora {

namespace {

constexpr std::string_view kSource = "Passport";
constexpr double kMinimumDocumentArea = 0.15;
constexpr double kEdgeMarginLow = 0.005;
constexpr double kEdgeMarginHigh = 0.995;
constexpr double kExpectedAspectRatio = 1.4;
constexpr double kAspectTolerance = 0.8;

std::string describe(double value) { return FloatText::describe(value); }

std::string describe(const platform::CGRect& box) {
  return "(" + describe(box.origin.x) + ", " + describe(box.origin.y) + ", " + describe(box.size.width) + ", " +
         describe(box.size.height) + ")";
}

std::string describe(const platform::CGPoint& point) { return "(" + describe(point.x) + ", " + describe(point.y) + ")"; }

// Minimum edges inside, maximum edges outside.
bool contains(const platform::CGRect& box, const platform::CGPoint& point) {
  // Half-open bounds: a point exactly on the right or bottom edge counts as outside.
  return point.x >= box.origin.x && point.x < box.origin.x + box.size.width && point.y >= box.origin.y &&
         point.y < box.origin.y + box.size.height;
}

// Only logs and never affects the verdict. It stops at the first face whose centre lies in the
// document box: a face at (0.1, 0.2) sized 0.2 by 0.2 has its centre at (0.2, 0.3), which lies
// inside a document at (0.05, 0.1) sized 0.9 by 0.6.
void logFaces(const std::vector<DetectedObject>& objects, const platform::CGRect& document) {
  std::vector<platform::CGRect> faces;
  for (const auto& object : objects) {
    if (object.type == "Face") faces.push_back(object.boundingBox());
  }
  logDebug("Found " + std::to_string(faces.size()) + " face objects", kSource);
  if (faces.empty()) {
    logDebug("WARNING: No faces detected (not blocking MRZ detection)", kSource);
    return;
  }
  for (const auto& face : faces) {
    const platform::CGPoint centre{face.origin.x + face.size.width / 2, face.origin.y + face.size.height / 2};
    const bool inside = contains(document, centre);
    logDebug("Face center " + describe(centre) + " within document bounds " + describe(document) + ": " +
                 (inside ? "true" : "false"),
             kSource);
    if (inside) {
      logDebug("✓ Face validation passed", kSource);
      return;
    }
  }
  logDebug("WARNING: No face detected within document bounds (not blocking)", kSource);
}

}  // namespace

// Coordinates are fractions of the frame. The checks run in the order area, edges, aspect ratio,
// and the first failure returns its hint, so a small, off-centre page is only told to move closer.
std::optional<std::string> Passport::validatePassportFramingAndStability(const std::vector<DetectedObject>& detectedObjects,
                                                                         const platform::imaging::Image&) {
  logDebug("Starting passport framing validation with " + std::to_string(detectedObjects.size()) + " detected objects",
           kSource);
  const DetectedObject* document = nullptr;
  size_t documents = 0;
  // Only the first "Document" object is judged; any later ones are only counted for the log.
  for (const auto& object : detectedObjects) {
    if (object.type != "Document") continue;
    if (!document) document = &object;
    ++documents;
  }
  logDebug("Found " + std::to_string(documents) + " document objects", kSource);
  if (!document) {
    logDebug("VALIDATION FAILED: No document found in detected objects", kSource);
    return "No document found";
  }
  const platform::CGRect box = document->boundingBox();
  // A box of 0.5 by 0.35 covers 0.175 of the frame and passes the 0.15 minimum, while 0.4 by 0.3
  // gives 0.12 and asks the user to move closer.
  const double area = box.size.width * box.size.height;
  logDebug("Document bounds: " + describe(box) + ", area: " + describe(area), kSource);
  if (area < kMinimumDocumentArea) {
    logDebug("VALIDATION FAILED: Document coverage insufficient: " + describe(area) + " < " +
                 describe(kMinimumDocumentArea),
             kSource);
    return "Move closer to the passport";
  }
  logDebug("✓ Document coverage check passed: " + describe(area) + " >= " + describe(kMinimumDocumentArea), kSource);
  // The box must keep half a percent clear of every edge, so an origin x of 0.004 or a right edge
  // at 0.996 fails.
  if (box.origin.x < kEdgeMarginLow || box.origin.y < kEdgeMarginLow ||
      box.origin.x + box.size.width > kEdgeMarginHigh || box.origin.y + box.size.height > kEdgeMarginHigh) {
    logDebug("VALIDATION FAILED: Document too close to frame edges. Bounds: " + describe(box), kSource);
    return "Center the passport in frame";
  }
  logDebug("✓ Document position check passed", kSource);
  // Width over height must lie between 0.6 and 2.2. A 0.5 by 0.35 box gives about 1.43 and passes;
  // a tall 0.3 by 0.6 box gives 0.5 and fails.
  const double ratio = box.size.width / box.size.height;
  if (std::abs(ratio - kExpectedAspectRatio) > kAspectTolerance) {
    logDebug("VALIDATION FAILED: Document aspect ratio invalid: " + describe(ratio) + ", expected: " +
                 describe(kExpectedAspectRatio) + " ± " + describe(kAspectTolerance),
             kSource);
    return "Align passport flat in frame";
  }
  logDebug("✓ Aspect ratio check passed: " + describe(ratio) + " vs expected " + describe(kExpectedAspectRatio), kSource);
  // The face check runs last and only logs, so a page with no visible face still passes.
  logFaces(detectedObjects, box);
  logDebug("✓ All passport framing and stability validations passed", kSource);
  return std::nullopt;
}

}  // namespace Quellora
