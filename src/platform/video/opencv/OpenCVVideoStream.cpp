/*
 * Adapts a cv::VideoCapture to VideoStream. Rate and count queries come back sanitised. read
 * decodes into one member matrix, and the picture points at that matrix's bytes, so each read
 * replaces what the previous picture pointed to.
 */
#include "platform/video/opencv/OpenCVVideoStream.h"

#include <cmath>

namespace Quellora::platform::video {

namespace {
// Maps NaN, infinities and values ≤ 0 to 0. E.g. -1 gives 0 and 29.97 stays 29.97.
double positive(double value) { return std::isfinite(value) && value > 0 ? value : 0; }
}  // namespace

OpenCVVideoStream::OpenCVVideoStream(cv::VideoCapture capture) : capture_(std::move(capture)) {}

double OpenCVVideoStream::framesPerSecond() const { return positive(capture_.get(cv::CAP_PROP_FPS)); }

int64_t OpenCVVideoStream::frameCount() const {
  // The sanitised count is truncated, so a reported 120.6 becomes 120.
  return static_cast<int64_t>(positive(capture_.get(cv::CAP_PROP_FRAME_COUNT)));
}

void OpenCVVideoStream::seek(int64_t index) { capture_.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(index)); }

bool OpenCVVideoStream::read(VideoPicture& picture) {
  // Frames whose samples are not 8-bit are refused, as are empty frames and failed reads.
  if (!capture_.read(pixels_) || pixels_.empty() || pixels_.depth() != CV_8U) return false;
  // The stride is step[0], the matrix's row pitch in bytes. The data pointer stays owned by
  // pixels_.
  picture = {pixels_.cols, pixels_.rows, pixels_.channels(), pixels_.step[0], pixels_.data};
  return true;
}

// grab advances past the frame without decoding it into pixels_.
bool OpenCVVideoStream::skip() { return capture_.grab(); }

}  // namespace Quellora::platform::video
