#pragma once

// Pulls in OpenCV's core header: only the imaging sources include it.

#include <cstdint>
#include <stop_token>

#include <opencv2/core.hpp>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// JPEG 2000 (JP2 file or bare code stream) through OpenJPEG.
class JPEG2000Decoder {
 public:
  // The picture into `bgra`, allocated at its size as 8-bit BGRA, deeper
  // samples scaled: grey, sRGB, sYCC or e-YCC (any subsampling), and straight
  // alpha; a JP2 palette and channel definitions are applied. False for
  // damaged or cut-short data, another size, code-blocks or bit-planes past
  // ImageCodec's limits as OpenJPEG reads them, a colour space the kit does
  // not convert or channels it cannot take, the reason logged (logRefusal);
  // and once `stop` is requested (checked as the code stream is read, between
  // tiles and between bands). Tiles that hold no sample of any component show
  // the samples of the nearest tile that holds some. A picture of one tile
  // and more than twice `bandPixels` pixels is decoded in bands of rows of
  // about that many pixels. What tier 2 keeps of the packets OpenJPEG reads,
  // again for each band, stays within `tier2Bytes` (PictureHeader::tier2Bytes),
  // counted by the code-blocks' bit-planes or what the packets announce where
  // that is more: false when one copy of it would not fit, or OpenJPEG's walk
  // of the progressions, for every band, would pass
  // ImageCodec::maxProgressionSteps (the reason logged as well).
  static bool decode(const Bytes& bytes, cv::Mat& bgra, const std::stop_token& stop, uint64_t tier2Bytes,
                     int64_t bandPixels = defaultBandPixels);
  static constexpr int64_t defaultBandPixels = 1 << 20;
};

}  // namespace Quellora::platform::imaging
