#pragma once

#include <opencv2/core.hpp>

namespace Quellora::platform::imaging {

// Picture-sized buffers that come back for reuse when their last matrix goes:
// a fresh buffer of megabytes costs a page fault per 4 KiB on first touch,
// often more than the filter or analysis that fills it. A few idle buffers are
// kept (the oldest freed first); the rest go back to the system.
class PixelPool {
 public:
  // An empty matrix whose storage, once created (also as an OpenCV output),
  // comes from the pool.
  static cv::Mat matrix();
  static cv::Mat matrix(int rows, int cols, int type);
};

}  // namespace Quellora::platform::imaging
