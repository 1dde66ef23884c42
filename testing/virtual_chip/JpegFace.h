#pragma once

#include "quellora/Bytes.h"

namespace Quellora::testing {

// A small baseline JFIF grayscale image of a stylised face, built by hand:
// every 8x8 block is one flat tone, so only DC coefficients are coded.
struct JpegFace {
  // width and height are rounded up to multiples of 8.
  static Bytes encode(int width = 64, int height = 80);
};

}  // namespace Quellora::testing
