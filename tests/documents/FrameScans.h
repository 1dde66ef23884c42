/*
 * Turns drawn fixture documents into the scans that document validators take. scanOf composes a
 * camera frame from a document and frame options. scanOfFrame wraps any frame's bitmap in a new
 * ScannedImage.
 */
#pragma once

#include <memory>

#include <opencv2/core.hpp>

#include "capture/ScannedImage.h"
#include "platform/imaging/PixelStore.h"
#include "testing/fixtures/Document.h"
#include "testing/fixtures/Frame.h"

// Drawn camera frames as the scans the document validators take (held upright).
namespace Quellora::framescans {

inline std::shared_ptr<ScannedImage> scanOfFrame(const cv::Mat& frame) {
  auto scan = std::make_shared<ScannedImage>();
  scan->setCapturedImage(platform::imaging::Image(platform::imaging::makeBitmap(frame)));
  // The exit orientation is fixed to up, so validators read the frame upright, exactly as drawn,
  // without any rotation.
  scan->setExitOrientation(platform::imaging::Orientation::up);
  return scan;
}

inline std::shared_ptr<ScannedImage> scanOf(const testing::fixtures::Document& document,
                                            const testing::fixtures::FrameOptions& options) {
  return scanOfFrame(testing::fixtures::Frames::compose(document, options).image);
}

}  // namespace Quellora::framescans
