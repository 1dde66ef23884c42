/*
 * Converts between BGR OpenCV images and PixelBuffer frames, writing straight into the buffer's
 * planes through Mat headers over its memory. Reading NV12 back first remaps full-range samples to
 * the video range that OpenCV's NV12 decoder expects.
 */
#include "platform/camera/PixelConversion.h"

#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::camera {

namespace {
void fillNV12(const cv::Mat& bgr, PixelBuffer& buffer) {
  // Full-range luma is the grey conversion (0.299 R + 0.587 G + 0.114 B); chroma
  // from the 2x2 mean colour, which equals the mean of the four chroma values.
  cv::Mat luma(bgr.rows, bgr.cols, CV_8UC1, buffer.mutablePlaneData(0), buffer.bytesPerRow(0));
  // The destination header already has the right size and type, so cvtColor writes into the
  // buffer's luma plane rather than into a new allocation.
  cv::cvtColor(bgr, luma, cv::COLOR_BGR2GRAY);
  cv::Mat half;
  cv::resize(bgr, half, cv::Size(bgr.cols / 2, bgr.rows / 2), 0, 0, cv::INTER_AREA);
  cv::Mat ycrcb;
  cv::cvtColor(half, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::Mat chroma(half.rows, half.cols, CV_8UC2, buffer.mutablePlaneData(1), buffer.bytesPerRow(1));
  // YCrCb keeps Cr in channel 1 and Cb in channel 2; NV12 wants Cb first.
  const int pairs[] = {2, 0, 1, 1};  // Cb then Cr
  cv::mixChannels(&ycrcb, 1, &chroma, 1, pairs, 2);
}
}  // namespace

PixelBuffer makePixelBuffer(const cv::Mat& bgr, PixelFormat format) {
  PixelBuffer buffer(format, bgr.cols, bgr.rows);
  if (format == PixelFormat::nv12FullRange) {
    fillNV12(bgr, buffer);
  } else {
    cv::Mat out(bgr.rows, bgr.cols, CV_8UC4, buffer.mutablePlaneData(0), buffer.bytesPerRow(0));
    cv::cvtColor(bgr, out, cv::COLOR_BGR2BGRA);
  }
  return buffer;
}

cv::Mat bgrOf(const PixelBuffer& buffer) {
  cv::Mat bgr;
  if (buffer.format() == PixelFormat::bgra8) {
    const cv::Mat in(buffer.height(), buffer.width(), CV_8UC4, const_cast<uint8_t*>(buffer.planeData(0)),
                     buffer.bytesPerRow(0));
    cv::cvtColor(in, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
  }
  // OpenCV's NV12 conversion is video range: map the full-range samples onto it first.
  static const auto [lumaToVideo, chromaToVideo] = [] {
    cv::Mat luma(1, 256, CV_8U), chroma(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
      // Maps 0..255 onto 16..235 for luma and onto 16..240 around 128 for chroma; for example,
      // chroma 255 becomes 240.
      luma.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(16 + v * 219.0 / 255);
      chroma.at<uint8_t>(v) = cv::saturate_cast<uint8_t>(128 + (v - 128) * 224.0 / 255);
    }
    return std::pair{luma, chroma};
  }();
  const int height = buffer.height(), width = buffer.width();
  // One contiguous image of height*3/2 rows, luma rows then chroma rows, as COLOR_YUV2BGR_NV12
  // expects.
  cv::Mat video(height * 3 / 2, width, CV_8UC1);
  const cv::Mat luma(height, width, CV_8UC1, const_cast<uint8_t*>(buffer.planeData(0)), buffer.bytesPerRow(0));
  // The chroma plane is viewed as height/2 rows of width single bytes, so one table remaps Cb and
  // Cr alike.
  const cv::Mat chroma(height / 2, width, CV_8UC1, const_cast<uint8_t*>(buffer.planeData(1)), buffer.bytesPerRow(1));
  cv::Mat videoLuma = video.rowRange(0, height), videoChroma = video.rowRange(height, height * 3 / 2);
  cv::LUT(luma, lumaToVideo, videoLuma);
  cv::LUT(chroma, chromaToVideo, videoChroma);
  cv::cvtColor(video, bgr, cv::COLOR_YUV2BGR_NV12);
  return bgr;
}

imaging::Image imageOf(const PixelBuffer& buffer) { return imaging::Image(imaging::makeBitmap(bgrOf(buffer))); }

}  // namespace Quellora::platform::camera
