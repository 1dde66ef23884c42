#pragma once

#include <array>
#include <string>

#include "platform/imaging/Image.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

namespace Quellora::platform::vision::test {

// The documents the vision tests look at, drawn once per process.
struct VisionDocuments {
  static const testing::fixtures::Document& idFront();
  static const testing::fixtures::Document& idBack();
  static const testing::fixtures::Document& passportPage();
  // The licence record in the ID back's barcode.
  static const std::string& licencePayload();
  static const std::string& mrzLine2();
  // Both MRZ lines of the passport page.
  static const std::array<std::string, 2>& mrzLines();
};

imaging::Image pictureOf(const cv::Mat& bgr, imaging::Orientation orientation = imaging::Orientation::up);

}  // namespace Quellora::platform::vision::test
