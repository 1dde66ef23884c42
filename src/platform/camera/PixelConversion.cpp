#include "platform/camera/PixelConversion.h"

#include <opencv2/imgproc.hpp>

#include "platform/imaging/PixelStore.h"

namespace Quellora::platform::camera {

namespace {
void fillNV12(const cv::Mat& bgr, PixelBuffer& buffer) {
  // Full-range luma is the grey conversion (0.299 R + 0.587 G + 0.114 B); chroma
  // from the 2x2 mean colour, which equals the mean of the four chroma values.
  cv::Mat luma(bgr.rows, bgr.cols, CV_8UC1, buffer.mutablePlaneData(0), buffer.bytesPerRow(0));
  cv::cvtColor(bgr, luma, cv::COLOR_BGR2GRAY);
  cv::Mat half;
  cv::resize(bgr, half, cv::Size(bgr.cols / 2, bgr.rows / 2), 0, 0, cv::INTER_AREA);
  cv::Mat ycrcb;
  cv::cvtColor(half, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::Mat chroma(half.rows, half.cols, CV_8UC2, buffer.mutablePlaneData(1), buffer.bytesPerRow(1));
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
  const cv::Mat luma(buffer.height(), buffer.width(), CV_8UC1, const_cast<uint8_t*>(buffer.planeData(0)),
                     buffer.bytesPerRow(0));
  const cv::Mat chroma(buffer.planeHeight(1), buffer.planeWidth(1), CV_8UC2, const_cast<uint8_t*>(buffer.planeData(1)),
                       buffer.bytesPerRow(1));
  cv::Mat full;
  cv::resize(chroma, full, luma.size(), 0, 0, cv::INTER_LINEAR);
  cv::Mat ycrcb(luma.size(), CV_8UC3);
  const cv::Mat sources[] = {luma, full};
  const int pairs[] = {0, 0, 1, 2, 2, 1};  // Y; Cb -> 2; Cr -> 1
  cv::mixChannels(sources, 2, &ycrcb, 1, pairs, 3);
  cv::cvtColor(ycrcb, bgr, cv::COLOR_YCrCb2BGR);
  return bgr;
}

imaging::Image imageOf(const PixelBuffer& buffer) { return imaging::Image(imaging::makeBitmap(bgrOf(buffer))); }

}  // namespace Quellora::platform::camera
