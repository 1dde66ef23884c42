/*
 * Drives Passport::validatePassportFramingAndStability with hand-built detections on an empty
 * image. object() wraps a box in a face or rectangle observation of confidence 0.9, tagged with a
 * type string. The tests read either the returned hint or, through PassportLog, the lines logged
 * while faces are checked. Boxes are in normalized units, so a 0.6 by 0.5 box covers 0.3 of the
 * frame.
 */
#include <gtest/gtest.h>

#include "PassportLog.h"
#include "documents/Passport.h"

namespace Quellora {
namespace {

DetectedObject object(const std::string& type, double x, double y, double width, double height) {
  const platform::CGRect box{{x, y}, {width, height}};
  if (type == "Face") return {platform::vision::FaceObservation{box, 0.9}, type};
  return {platform::vision::RectangleObservation{box, 0.9, {}, {}, {}, {}}, type};
}

std::optional<std::string> framing(const std::vector<DetectedObject>& objects) {
  return Passport::validatePassportFramingAndStability(objects, platform::imaging::Image());
}

TEST(PassportFramingTest, HintsInCheckOrder) {
  testing::PassportLog log;
  // A box must be typed exactly Document, so the lowercase type is not found. Its area must reach
  // 0.15, and 0.3 × 0.5 passes at exactly that. It must sit within 0.005 to 0.995: x 0.004 fails,
  // 0.005 + 0.99 = 0.995 passes, and 0.5 + 0.5 = 1.0 fails. A width-over-height of 3.0 (0.9 / 0.3)
  // is refused, while 0.6 and 1.0 pass. With two Document boxes, the hint is Move closer although
  // one covers 0.49.
  const std::pair<std::vector<DetectedObject>, std::optional<std::string>> cases[] = {
      {{}, "No document found"},
      {{object("Face", 0.3, 0.3, 0.1, 0.1), object("Barcode", 0.1, 0.1, 0.5, 0.5)}, "No document found"},
      {{object("document", 0.1, 0.1, 0.6, 0.5)}, "No document found"},
      {{object("Document", 0.1, 0.1, 0.2, 0.5), object("Document", 0.1, 0.1, 0.7, 0.7)}, "Move closer to the passport"},
      {{object("Document", 0.1, 0.1, 0.3, 0.5)}, std::nullopt},  // area exactly 0.15, ratio 0.6
      {{object("Document", 0.004, 0.2, 0.6, 0.5)}, "Center the passport in frame"},
      {{object("Document", 0.2, 0.004, 0.6, 0.5)}, "Center the passport in frame"},
      {{object("Document", 0.005, 0.1, 0.99, 0.8)}, std::nullopt},  // maximum x exactly 0.995
      {{object("Document", 0.1, 0.5, 0.6, 0.5)}, "Center the passport in frame"},
      {{object("Document", 0.05, 0.35, 0.9, 0.3)}, "Align passport flat in frame"},  // ratio 3.0
      {{object("Document", 0.25, 0.25, 0.5, 0.5)}, std::nullopt},
  };
  for (const auto& [objects, hint] : cases) EXPECT_EQ(framing(objects), hint) << (objects.empty() ? 0 : objects.size());
}

TEST(PassportFramingTest, FacesAreLoggedNeverBlocking) {
  testing::PassportLog log;
  const DetectedObject page = object("Document", 0.2, 0.2, 0.6, 0.5);
  EXPECT_EQ(framing({page}), std::nullopt);
  EXPECT_TRUE(log.contains("WARNING: No faces detected (not blocking MRZ detection)"));

  log.clear();
  // This face's center, (0.05, 0.05), lies outside the page box, which starts at 0.2.
  EXPECT_EQ(framing({object("Face", 0.0, 0.0, 0.1, 0.1), page}), std::nullopt);
  EXPECT_TRUE(log.contains("WARNING: No face detected within document bounds (not blocking)"));

  log.clear();
  // Three faces give only two Face center lines. The first face lies outside, the second, centered
  // at (0.35, 0.35), lies inside, and the third is never logged.
  const std::vector<DetectedObject> three = {object("Face", 0.0, 0.0, 0.1, 0.1), object("Face", 0.3, 0.3, 0.1, 0.1),
                                             object("Face", 0.4, 0.4, 0.1, 0.1), page};
  EXPECT_EQ(framing(three), std::nullopt);
  const auto messages = log.messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.rfind("Face center ", 0) == 0; }),
            2);
  EXPECT_TRUE(log.contains("Face center (0.35, 0.35) within document bounds (0.2, 0.2, 0.6, 0.5): true"));
  EXPECT_TRUE(log.contains("✓ Face validation passed"));
  EXPECT_TRUE(log.contains("✓ Document coverage check passed: 0.3 >= 0.15"));
}

}  // namespace
}  // namespace Quellora
