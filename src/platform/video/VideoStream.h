#pragma once

#include <cstdint>

#include "platform/video/VideoPicture.h"

namespace Quellora::platform::video {

// The frames of an open video file or webcam, read in order. Made by the video
// module; called from one thread at a time.
class VideoStream {
 public:
  virtual ~VideoStream() = default;
  // As the container says; 0 when it does not say (a webcam, a broken header).
  virtual double framesPerSecond() const = 0;
  virtual int64_t frameCount() const = 0;
  // Makes frame `index` the next one read.
  virtual void seek(int64_t index) = 0;
  // Decodes the next frame into `picture`; false at the end or when it cannot.
  virtual bool read(VideoPicture& picture) = 0;
  // Passes over the next frame without decoding it; false at the end.
  virtual bool skip() = 0;
};

}  // namespace Quellora::platform::video
