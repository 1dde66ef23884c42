#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quellora::platform::camera {

enum class PixelFormat : uint32_t {
  nv12FullRange = 0x34323066,  // '420f': a luma plane, then interleaved Cb Cr at half size; full range
  bgra8 = 0x42475241,          // 'BGRA'
};

// The pixels of one delivered frame. Immutable once delivered; copies share the bytes.
class PixelBuffer {
 public:
  PixelBuffer(PixelFormat format, int width, int height);

  PixelFormat format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  size_t planeCount() const { return format_ == PixelFormat::nv12FullRange ? 2 : 1; }
  int planeWidth(size_t plane) const;   // in samples (Cb Cr pairs for the chroma plane)
  int planeHeight(size_t plane) const;
  size_t bytesPerRow(size_t plane) const;
  const uint8_t* planeData(size_t plane) const;
  uint8_t* mutablePlaneData(size_t plane);  // while it is being filled

 private:
  PixelFormat format_;
  int width_;
  int height_;
  std::shared_ptr<uint8_t[]> bytes_;  // not zeroed: every byte is written before delivery
};

}  // namespace Quellora::platform::camera
