#pragma once

#include <cstddef>
#include <cstdint>

namespace Quellora::platform::video {

// One decoded picture: `height` rows of `width` pixels, `stride` bytes apart, each
// pixel `channels` 8-bit samples (1 grey, 3 BGR, 4 BGRA). The bytes belong to the
// stream that gave them and stay valid until its next call.
struct VideoPicture {
  int width = 0;
  int height = 0;
  int channels = 0;
  size_t stride = 0;
  const uint8_t* data = nullptr;
};

}  // namespace Quellora::platform::video
