#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/imaging/Image.h"
#include "testing/support/TestServices.h"

namespace Quellora::test {

// Test services, the kit's log at debug level, and its entries of one source.
class CaptureTest : public ::testing::Test {
 protected:
  CaptureTest();
  ~CaptureTest() override;
  // Messages logged under `source` since the test began (or the last clear), in order.
  std::vector<std::string> logged(const std::string& source);
  void clearLog();

  Quellora::testing::TestServices services;
};

// A picture of `size` filled with one BGRA colour.
platform::imaging::Image solidPicture(cv::Size size, cv::Scalar bgra);
// A BGR or BGRA matrix as a bitmap picture.
platform::imaging::Image pictureOf(const cv::Mat& pixels);

}  // namespace Quellora::test
