/*
 * Lays out one frame's pixels in a single shared allocation: NV12 as a full luma plane followed by
 * the interleaved chroma plane, BGRA as one plane.
 */
#include "platform/camera/PixelBuffer.h"

namespace Quellora::platform::camera {

PixelBuffer::PixelBuffer(PixelFormat format, int width, int height)
    : format_(format), width_(width), height_(height) {
  const size_t size = format == PixelFormat::nv12FullRange ? size_t(width) * height * 3 / 2 : size_t(width) * height * 4;
  bytes_ = std::shared_ptr<uint8_t[]>(new uint8_t[size]);
}

int PixelBuffer::planeWidth(size_t plane) const {
  return format_ == PixelFormat::nv12FullRange && plane == 1 ? width_ / 2 : width_;
}

int PixelBuffer::planeHeight(size_t plane) const {
  return format_ == PixelFormat::nv12FullRange && plane == 1 ? height_ / 2 : height_;
}

size_t PixelBuffer::bytesPerRow(size_t plane) const {
  (void)plane;
  // Both NV12 planes have rows of width bytes, since a chroma row holds width/2 Cb Cr pairs.
  return format_ == PixelFormat::nv12FullRange ? size_t(width_) : size_t(width_) * 4;
}

const uint8_t* PixelBuffer::planeData(size_t plane) const {
  // Chroma starts after width*height luma bytes; any other plane index gives the start.
  return bytes_.get() + (plane == 1 ? size_t(width_) * height_ : 0);
}

uint8_t* PixelBuffer::mutablePlaneData(size_t plane) {
  return bytes_.get() + (plane == 1 ? size_t(width_) * height_ : 0);
}

}  // namespace Quellora::platform::camera
