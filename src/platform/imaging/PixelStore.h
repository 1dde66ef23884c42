#pragma once

// For code that works on pixels: pulls in OpenCV's core header, so only the
// imaging and vision sources include it, never a widely included header.

#include <memory>

#include <opencv2/core.hpp>

#include "platform/imaging/Image.h"

namespace Quellora::platform::imaging {

struct PixelStore {
  cv::Mat mat;  // CV_8UC4, BGRA
};

// Any 8-bit matrix with 1, 3 (BGR) or 4 (BGRA) channels becomes BGRA pixels.
Bitmap makeBitmap(const cv::Mat& pixels);
FilterImage makeFilterImage(const cv::Mat& pixels, CGRect extent);
inline const cv::Mat& matOf(const Bitmap& bitmap) { return bitmap.pixels().mat; }
inline const cv::Mat& matOf(const FilterImage& image) { return image.pixels().mat; }

}  // namespace Quellora::platform::imaging
