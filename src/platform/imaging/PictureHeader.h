#pragma once

#include <cstdint>
#include <optional>

#include "quellora/Bytes.h"

namespace Quellora::platform::imaging {

// What the header of a PNG, JPEG or JPEG 2000 picture says, read without
// decoding it, so that oversized or foreign data never reaches a decoder.
struct PictureHeader {
  enum class Format { png, jpeg, jpeg2000 };
  Format format;
  int64_t width;
  int64_t height;

  // Absent for any other format or a header that is cut short or malformed.
  static std::optional<PictureHeader> read(const Bytes& bytes);
};

}  // namespace Quellora::platform::imaging
